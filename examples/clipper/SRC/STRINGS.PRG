* STRINGS.PRG - a text cut or padded to a width
FUNCTION Padded
PARAMETERS text, width
RETURN SUBSTR(text + SPACE(width), 1, width)
