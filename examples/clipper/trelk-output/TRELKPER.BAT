Echo off
Echo 
Echo --- Compiling: SRC\INVOICE.PRG to OBJ\INVOICE.OBJ ---
Clipper SRC\INVOICE -m -q -oOBJ >>.\TRELK.OUT
If ERRORLEVEL 1 Copy .\TKDUMM.TK$ .\TKDUMMY.TK$ >NUL:
If ERRORLEVEL 1 Erase OBJ\INVOICE.OBJ >NUL:
Echo 
Echo --- Compiling: SRC\CUSTOMER.PRG to OBJ\CUSTOMER.OBJ ---
Clipper SRC\CUSTOMER -m -q -oOBJ >>.\TRELK.OUT
If ERRORLEVEL 1 Copy .\TKDUMM.TK$ .\TKDUMMY.TK$ >NUL:
If ERRORLEVEL 1 Erase OBJ\CUSTOMER.OBJ >NUL:
Echo 
Echo --- Compiling: SRC\REPORTS.PRG to OBJ\REPORTS.OBJ ---
Clipper SRC\REPORTS -m -q -oOBJ >>.\TRELK.OUT
If ERRORLEVEL 1 Copy .\TKDUMM.TK$ .\TKDUMMY.TK$ >NUL:
If ERRORLEVEL 1 Erase OBJ\REPORTS.OBJ >NUL:
Copy SRC\DATES.PRG .\DATES.PRG >NUL:
Copy SRC\STRINGS.PRG .\STRINGS.PRG >NUL:
Echo 
Echo --- Compiling: .\TOOLS.CLP (.PRG) to OBJ\TOOLS.OBJ ---
Clipper @TOOLS -q -oOBJ >>.\TRELK.OUT
If ERRORLEVEL 1 Copy .\TKDUMM.TK$ .\TKDUMMY.TK$ >NUL:
If ERRORLEVEL 1 Erase OBJ\TOOLS.OBJ >NUL:
Echo 
Echo --- Compiling: SRC\PRINTING.PRG to OBJ\PRINTING.OBJ ---
Clipper SRC\PRINTING -m -q -oOBJ >>.\TRELK.OUT
If ERRORLEVEL 1 Copy .\TKDUMM.TK$ .\TKDUMMY.TK$ >NUL:
If ERRORLEVEL 1 Erase OBJ\PRINTING.OBJ >NUL:
If Exist .\TKDUMMY.TK$ Goto TRELKEND
Echo 
Echo --- Linking the object files ---
PLINK86 @TRELKPER.LNK >>.\TRELK.OUT
:TRELKEND
Echo 
If Not Exist .\TRELK.OUT goto TRELKNOOUT
Echo 
Echo --- Displaying compiler/linker messages ---
Type TRELK.OUT
Echo 
Echo ------------------------------------------------------------
Echo Note: Redirected compiler/linker output is in file TRELK.OUT
:TRELKNOOUT
If Exist .\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********
If Exist .\TKDUMMY.TK$ Erase .\TKDUMMY.TK$ >NUL:
