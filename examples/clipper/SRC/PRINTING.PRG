* PRINTING.PRG - prints the invoices (loaded from the overlay)
PROCEDURE Printing
SET DEVICE TO PRINT
@ 1, 1 SAY "Invoices"
SET DEVICE TO SCREEN
RETURN
