* Customer file handling
PROCEDURE CUSTOMER
RETURN
