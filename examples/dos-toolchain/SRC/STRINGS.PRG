* String helpers
FUNCTION PAD(s)
RETURN s
