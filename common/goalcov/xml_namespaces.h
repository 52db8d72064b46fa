// The namespace URIs of the system's XML formats, one role each. Every program and stand-in takes
// them from here, so the files they exchange always agree.
#ifndef GOALCOV_COMMON_GOALCOV_XML_NAMESPACES_H
#define GOALCOV_COMMON_GOALCOV_XML_NAMESPACES_H

#define GOALCOV_BASE_NAMESPACE_URI "urn:x-goalcov:coverage"
#define GOALCOV_CODE_GENERATION_NAMESPACE_URI "urn:x-goalcov:coverage/CodeGeneration"
#define GOALCOV_ANALYSIS_DATABANK_NAMESPACE_URI "urn:x-goalcov:coverage/AnalysisDatabank"
#define GOALCOV_ANALYSIS_REPORT_NAMESPACE_URI "urn:x-goalcov:coverage/AnalysisReport"

// Code annotation (prefix ca) and the not-instrumented files (prefix ar).
static const char* const BaseNamespaceUri = GOALCOV_BASE_NAMESPACE_URI;
// CodeGeneration.xml, Mapping.xml, ModelAnalysis.xml (prefixes cg, al, ma).
static const char* const CodeGenerationNamespaceUri = GOALCOV_CODE_GENERATION_NAMESPACE_URI;
// The analysis databank (prefix ad).
static const char* const AnalysisDatabankNamespaceUri = GOALCOV_ANALYSIS_DATABANK_NAMESPACE_URI;
// MetaInfos.xml and the analysis report (prefix ar).
static const char* const AnalysisReportNamespaceUri = GOALCOV_ANALYSIS_REPORT_NAMESPACE_URI;

#endif
