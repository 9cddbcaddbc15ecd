; A fast routine in assembler
_FAST PROC FAR
  RET
_FAST ENDP
