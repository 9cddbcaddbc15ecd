* The main program
DO CUSTOMER
DO REPORT
