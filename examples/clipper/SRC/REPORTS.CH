* REPORTS.CH - shared settings of the reports
#define REPORT_WIDTH 60
