// The first line of a file that our zftci stand-in instrumented. annotool looks for it so that an
// instrumented source that was never restored is not backed up over its original.
#ifndef GOALCOV_COMMON_GOALCOV_FORMAL_MARKER_H
#define GOALCOV_COMMON_GOALCOV_FORMAL_MARKER_H

#define GOALCOV_FORMAL_TESTING_MARKER "/* Instrumented for formal testing by zftci. */"

#endif
