* INVOICE.PRG - the main menu of the invoice program
SET DATE BRITISH
DO WHILE .T.
   CLEAR
   @ 2, 10 SAY "Invoices - " + DateText(DATE())
   @ 4, 10 PROMPT "Customers"
   @ 5, 10 PROMPT "Reports"
   @ 6, 10 PROMPT "Print"
   @ 7, 10 PROMPT "Quit"
   MENU TO choice
   DO CASE
   CASE choice = 1
      DO Customers
   CASE choice = 2
      DO Reports
   CASE choice = 3
      DO Printing
   OTHERWISE
      EXIT
   ENDCASE
ENDDO
QUIT
