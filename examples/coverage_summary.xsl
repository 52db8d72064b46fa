<?xml version="1.0" encoding="UTF-8"?>
<!-- Text summary of an analysis report (CovReport.xml): goals reached per subsystem and overall,
     the goals not reached, and the report-wide statement and decision figures. Elements are matched by local name so the
     sheet does not depend on the report's namespace URI. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:variable name="pad" select="'                          '"/>
  <xsl:variable name="nl" select="'&#10;'"/>

  <xsl:template name="line">
    <xsl:param name="label"/>
    <xsl:param name="reached"/>
    <xsl:param name="total"/>
    <xsl:value-of select="concat('  ', $label, substring($pad, string-length($label) + 1),
                                 $reached, ' of ', $total)"/>
    <xsl:if test="$total &gt; 0">
      <xsl:value-of select="concat(' (', format-number($reached * 100 div $total, '0'), '%)')"/>
    </xsl:if>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <xsl:template name="kind">
    <xsl:param name="element"/>
    <xsl:choose>
      <xsl:when test="$element = 'TestcaseD'">decision</xsl:when>
      <xsl:when test="$element = 'TestcaseC'">condition</xsl:when>
      <xsl:when test="$element = 'TestcaseStm'">statements</xsl:when>
      <xsl:when test="$element = 'TestcaseFEntry'">function entry</xsl:when>
      <xsl:when test="$element = 'TestcaseSc'">switch label</xsl:when>
      <xsl:when test="$element = 'TestcaseRelop'">relational operator</xsl:when>
      <xsl:when test="$element = 'TestcaseDbz'">division</xsl:when>
      <xsl:when test="$element = 'TestcaseCast'">cast</xsl:when>
      <xsl:otherwise><xsl:value-of select="$element"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="/">
    <xsl:variable name="report" select="*[local-name() = 'AnalysisReport']"/>
    <xsl:variable name="subsystems"
                  select="$report/*[local-name() = 'DetailedResults']/*[local-name() = 'Subsystem']"/>
    <xsl:variable name="goals"
                  select="$subsystems/*[starts-with(local-name(), 'Testcase')]/*[local-name() = 'Property']"/>
    <xsl:variable name="coverage"
                  select="$report/*[local-name() = 'GlobalStatistics']/*[local-name() = 'CoverageStatistics']/*[local-name() = 'CoverageStatistic']"/>

    <xsl:value-of select="concat('  subsystem', substring($pad, 10), 'goals reached', $nl)"/>
    <xsl:for-each select="$subsystems">
      <xsl:variable name="own" select="*[starts-with(local-name(), 'Testcase')]/*[local-name() = 'Property']"/>
      <xsl:call-template name="line">
        <xsl:with-param name="label" select="@path"/>
        <xsl:with-param name="reached" select="count($own[@status = 'reached'])"/>
        <xsl:with-param name="total" select="count($own)"/>
      </xsl:call-template>
    </xsl:for-each>
    <xsl:call-template name="line">
      <xsl:with-param name="label" select="'overall'"/>
      <xsl:with-param name="reached" select="count($goals[@status = 'reached'])"/>
      <xsl:with-param name="total" select="count($goals)"/>
    </xsl:call-template>
    <xsl:if test="$goals[@status != 'reached']">
      <xsl:value-of select="concat($nl, '  goals not reached (subsystem, line, item, goal)', $nl)"/>
      <xsl:for-each select="$goals[@status != 'reached']">
        <xsl:variable name="item" select=".."/>
        <xsl:value-of select="concat('  ', $item/../@path, substring($pad, string-length($item/../@path) + 1),
                                     'line ', $item/@line, '  ')"/>
        <xsl:call-template name="kind">
          <xsl:with-param name="element" select="local-name($item)"/>
        </xsl:call-template>
        <xsl:value-of select="concat(' &quot;', $item/@expression, '&quot;  (', @identifier, ', ', @status, ')', $nl)"/>
      </xsl:for-each>
    </xsl:if>
    <xsl:value-of select="concat($nl, '  report-wide statistics', $nl)"/>
    <xsl:call-template name="line">
      <xsl:with-param name="label" select="'statements'"/>
      <xsl:with-param name="reached" select="$coverage[@kind = 'STM']/@reached"/>
      <xsl:with-param name="total" select="$coverage[@kind = 'STM']/@total"/>
    </xsl:call-template>
    <xsl:call-template name="line">
      <xsl:with-param name="label" select="'decision outcomes'"/>
      <xsl:with-param name="reached" select="$coverage[@kind = 'DEC']/@reached"/>
      <xsl:with-param name="total" select="$coverage[@kind = 'DEC']/@total"/>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
