* DATES.PRG - a date as text
FUNCTION DateText
PARAMETERS day
RETURN CMONTH(day) + " " + LTRIM(STR(YEAR(day)))
