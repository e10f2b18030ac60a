// DATETIME entries of the formula catalogue, in catalogue order.
#include "catalogue.hpp"

namespace mvl::wrangle2 {

namespace {
// One type text serves dates and times alike: TIME returns it too, since its result is a time on
// the date 2000-01-01.
constexpr const char* DT = "DateTime";
// The same wording as type_text::I, held under a local name. If the wording changes, both have to
// change, or the categories will show different texts for one type.
constexpr const char* I = "Integer";
// Both parameters of DAYS share this text, which does not say which date comes first. Only the
// parameter names and the two signatures do: the end date, then the start date.
constexpr const char* BETWEEN = "One of the two dates between which the days are counted.";
}  // namespace

// The table is built on the first call and lives until the program exits, so the reference kept in
// a Category stays valid. The rows hold plain pointers to string literals and do not own their
// texts; a text assembled at run time would need storage that lives as long.
const std::vector<FnRow>& datetime_rows() {
  // Fields are positional, in the order of FnRow, so a skipped one shifts all that follow. EDATE_M
  // reads: row method "dt:datetime,m:int" returning datetime, twin "dt,m" without a return hint.
  // The two signatures may name a parameter differently (t and col in YEAR), but its position is
  // the same in both. DATEVALUE and TIMEVALUE have a null twin_sig and so exist row-wise only,
  // whereas NOW and TODAY do have twins, which take nothing beyond the engine and the row count.
  // The worked values in the examples can be checked: 04:30 is 4.5 of 24 hours, hence 0.1875.
  static const std::vector<FnRow> rows = {
      {"DATE", "Returns the date made of the year, month and day you give.", "", "x",
       {{"!Year", I, ""}, {"!Month", I, ""}, {"!Day", I, ""}}, DT, "year:int,month:int,day:int", "datetime",
       "year,month,day", ""},
      {"TIME",
       "Returns the Time. Unlike Excel function which returns time only this one returns time with 2000-01-01 date.",
       "", "x", {{"!Hour", I, ""}, {"!Minute", I, ""}, {"!Second", I, ""}}, DT, "hour:int,minute:int,second:int",
       "datetime", "hour,minute,second", ""},
      {"YEAR", "Returns the year of a date.", "", "x", {{"!Date", DT, "The date whose year is wanted."}}, I, "t", "int",
       "col", ""},
      {"MONTH", "Returns the month of a date, from 1 (January) to 12 (December).", "", "x",
       {{"!Date", DT, "The date whose month is wanted."}}, I, "t", "int", "col", ""},
      {"DAY", "Returns the day of a date, from 1 to 31.", "", "x", {{"!Date", DT, "The date whose day is wanted."}}, I,
       "t", "int", "col", ""},
      {"DAYS_IN_MONTH", "Returns the number of days in the month of a date.", "", "pd:Series.dt.days_in_month",
       {{"!Date", DT, "The date whose month's length is wanted."}}, I, "t", "int", "col", ""},
      {"DAY_OF_YEAR", "Returns the day of the year of a date.", "", "pd:Series.dt.dayofyear",
       {{"!Date", DT, "The date whose day of the year is wanted."}}, I, "t", "int", "col", ""},
      {"DAY_OF_WEEK", "Returns the day of the week of a date, from Monday 0 to Sunday 6.", "", "pd:Series.dt.dayofweek",
       {{"!Date", DT, "The date whose day of the week is wanted."}}, I, "t", "int", "col", ""},
      {"WEEK_OF_YEAR", "Returns the week of the year of a date.", "", "pd:Series.dt.isocalendar",
       {{"!Date", DT, "The date whose week of the year is wanted."}}, I, "t", "int", "col", "int"},
      {"HOUR", "Returns the hour of a time value.", "", "x", {{"!Time", DT, "The time whose hour is wanted."}}, I, "t",
       "int", "col", ""},
      {"MINUTE", "Returns the minutes of a time value.", "", "x", {{"!Time", DT, "The time whose minutes are wanted."}},
       I, "t", "int", "col", ""},
      {"SECOND", "Returns the seconds of a time value.", "", "x", {{"!Time", DT, "The time whose seconds are wanted."}},
       I, "t", "int", "col", ""},
      {"IS_LEAP_YEAR", "Tells whether the year of a time value is a leap year.", "", "pd:Series.dt.is_leap_year",
       {{"!Time", DT, "The time whose year is tested."}}, "Boolean", "t", "bool", "col", ""},
      {"MONTH_NAME", "Returns the name of the month of a time value.", "", "pd:Series.dt.month_name",
       {{"!Time", DT, "The time whose month name is wanted."}}, "Text", "t", "str", "col", ""},
      {"DAY_NAME", "Returns the name of the day of a time value.", "", "pd:Series.dt.day_name",
       {{"!Time", DT, "The time whose day name is wanted."}}, "Text", "t", "str", "col", ""},
      {"MILLISECOND", "Returns the milliseconds of a time value.", "", "x:SECOND",
       {{"!Time", DT, "The time whose milliseconds are wanted."}}, I, "t", "int", "col", ""},
      {"NOW", "Returns the current date and time.", "", "x", {}, DT, "", "datetime", "", ""},
      {"TODAY", "Returns the current date and time.", "", "x", {}, DT, "", "datetime", "", ""},
      {"DATEVALUE", "(Excel compatibility) Converts a date stored as text to the number of the date.",
       "DATEVALUE('2000-01-01') = 36526", "x",
       {{"!Date", "Text", ""},
        {"Date Format", "Text",
         "The format of the date text; default is %Y-%m-%d %H:%M:%S. The Excel function has no such parameter."}},
       I, "s:str,date_format:str='%Y-%m-%d %H:%M:%S'", "int", nullptr, ""},
      {"TIMEVALUE",
       "(Excel compatibility) Returns the decimal number of a time stored as text, from 0 for 0:00:00 up to "
       "0.99988426 for 23:59:59.",
       "TIMEVALUE('04:30') = 0.1875", "x", {{"!Time", "Text", ""}}, "Decimal", "s:str", "float", nullptr, ""},
      {"EDATE_M", "Returns the date that is the given number of months before or after the start date.", "", "x:EDATE",
       {{"!Start Date", DT, ""}, {"!Month", I, "A positive number gives a later date, a negative one an earlier date."}},
       DT, "dt:datetime,m:int", "datetime", "dt,m", ""},
      {"EDATE_Y", "Returns the date that is the given number of years before or after the start date.", "", "x:EDATE",
       {{"!Start Date", DT, ""}, {"!Year", I, "A positive number gives a later date, a negative one an earlier date."}},
       DT, "t,y:int", "datetime", "dt,y", ""},
      {"EDATE_D", "Returns the date that is the given number of days before or after the start date.", "", "x:EDATE",
       {{"!Start Date", DT, ""}, {"!Day", I, "A positive number gives a later date, a negative one an earlier date."}},
       DT, "t,d:int", "datetime", "dt,d", ""},
      {"DAYS", "Returns the number of days between two dates.", "", "x",
       {{"!End date", DT, BETWEEN}, {"!Start date", DT, BETWEEN}}, I, "dt_end:datetime,dt_start:datetime", "int",
       "dt_end,dt_start", ""},
  };
  // Every call hands out the same vector. The default of date_format in the DATEVALUE row contains
  // colons and a space inside its quotes, so whatever splits a signature at its separators has to
  // respect quoted text.
  return rows;
}

}  // namespace mvl::wrangle2
