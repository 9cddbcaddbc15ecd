* A report, with its header
#include "REPORT.CH"
PROCEDURE REPORT
RETURN
