/*
 * Assembles the Python class WrangleC2 at run time from the catalogue's rows. Each row yields a
 * static method named from its lowercased name and, where it has a twin signature, a second one
 * ending in "_fast" for whole columns. Short signature strings are parsed into parameters with
 * annotations, checks and defaults, the C++ bodies are looked up by method name, and docstrings
 * are put together from the catalogue's texts. One Hints object is filled first and passed through
 * all of this. The names are checked against the registered bodies before any method is made,
 * because the lookup result is used without a test.
 */
#include "wrangle_c2.hpp"

#include <cctype>
#include <string_view>

#include "catalogue.hpp"
#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "missing_cells.hpp"

namespace mvl::wrangle2 {

using mvl::Check;
using mvl::Kind;
using mvl::Param;

namespace {

// Hint objects as the annotations show them, built once per class build.
struct Hints {
  // All of these must be set before un() or of() is called; build_wrangle_c2 fills them first.
  py::object typing, Union, Any, datetime, pd, mveng;

  // Subscripts typing.Union with a tuple, so un({I, F}) is Union[int, float]. Plain strings among
  // the items become forward references, which lets a union name a class without importing its
  // library.
  py::object un(std::initializer_list<py::object> items) const {
    py::tuple t(items.size());
    size_t i = 0;
    for (auto& o : items) t[i++] = o;
    return Union.attr("__getitem__")(t);
  }
  // Borrowing takes a new reference: the type objects belong to the interpreter, and stealing one
  // would drop a reference not owned here.
  static py::object type(PyTypeObject* t) { return py::reinterpret_borrow<py::object>((PyObject*)t); }

  // The annotation of a hint code, and the check it implies on a parameter.
  py::object of(std::string_view code, Check* check) const {
    // Reset first, because callers pass an uninitialised Check and most codes below set none. A
    // null pointer asks for the annotation alone.
    if (check) *check = Check::None;
    py::object I = type(&PyLong_Type), F = type(&PyFloat_Type), S = type(&PyUnicode_Type),
               B = type(&PyBool_Type), N = type(Py_TYPE(Py_None));
    if (code == "int") return py::str("int");
    if (code == "float") {
      if (check) *check = Check::Float;
      return py::str("float");
    }
    // Annotation and check are separate: "str" and "strf" both show as "unicode", but only "str"
    // sets Check::Str.
    if (code == "str") {
      if (check) *check = Check::Str;
      return py::str("unicode");
    }
    // A text parameter whose body tests the type itself (it lets floats through).
    if (code == "strf") return py::str("unicode");
    if (code == "bool") return B;
    if (code == "num") return un({I, F});
    if (code == "numb") return un({I, F, B});
    if (code == "nums") return un({I, F, S});
    if (code == "numn") return un({I, F, N});
    if (code == "Any") return Any;
    if (code == "datetime") return datetime;
    if (code == "MVLEng") return mveng;
    if (code == "pd") return pd;
    if (code == "df")
      return un({pd.attr("DataFrame"), py::str("DaskDataFrame"), py::str("RapidsDataFrame"),
                 py::str("RapidsDaskDataFrame"), py::str("SparkPandasDataFrame")});
    // A misspelt code in a signature stops the class build here instead of leaving a parameter
    // without its hint.
    throw std::runtime_error("unknown hint code: " + std::string(code));
  }
};

// Returns a view into the same characters, so the signature text must outlive it. The casts matter
// because std::isspace is undefined for negative char values.
std::string_view sig_trim(std::string_view s) {
  while (!s.empty() && std::isspace((unsigned char)s.front())) s.remove_prefix(1);
  while (!s.empty() && std::isspace((unsigned char)s.back())) s.remove_suffix(1);
  return s;
}

py::object parse_default(std::string_view d) {
  // Three forms are read: None, a text in single quotes, and otherwise an integer. The quotes are
  // cut off and nothing inside is unescaped. The size test keeps a lone quote from counting as
  // both the opening and the closing one.
  if (d == "None") return py::none();
  if (d.size() >= 2 && d.front() == '\'' && d.back() == '\'')
    return py::str(std::string(d.substr(1, d.size() - 2)));
  return py::int_(std::stoll(std::string(d)));
}

// "name[:hint][=default], ..." into parameters.
std::vector<Param> parse_sig(const char* sig, const Hints& h) {
  std::vector<Param> out;
  // A null signature reads as an empty one and gives no parameters.
  std::string_view s(sig ? sig : "");
  while (!sig_trim(s).empty()) {
    // Items are split at every comma, quoted or not, so a default text cannot contain one.
    size_t comma = s.find(',');
    std::string_view item = sig_trim(s.substr(0, comma));
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    std::string_view def;
    // The default is cut off before the hint is looked for, so a colon inside a default is not
    // taken for the hint's. For "sep:str=':'" the default is "':'", then the hint is "str" and the
    // name "sep".
    if (size_t eq = item.find('='); eq != std::string_view::npos) {
      def = sig_trim(item.substr(eq + 1));
      item = sig_trim(item.substr(0, eq));
    }
    std::string_view hint;
    if (size_t colon = item.find(':'); colon != std::string_view::npos) {
      hint = sig_trim(item.substr(colon + 1));
      item = sig_trim(item.substr(0, colon));
    }
    Param p;
    if (!item.empty() && item.front() == '*') {
      p = mvl::varargs(std::string(item.substr(1)).c_str());
      // Hints on a repeatable parameter never act.
      if (!hint.empty()) p.annotation = h.of(hint, nullptr);
    } else {
      p = Param(std::string(item));
      if (!hint.empty()) {
        Check c;
        p.annotation = h.of(hint, &c);
        p.check = c;
      }
      // Without "=" the parameter gets no default. An empty text as default is written as two
      // quotes, which is not empty here.
      if (!def.empty()) p.default_value = parse_default(def);
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Makes the method-name part of a catalogue name: "A.B" gives "a_b". The result must match the
// name its body is registered under.
std::string lower(const char* s) {
  std::string r(s);
  for (char& c : r) {
    if (c == '.') c = '_';
    c = (char)std::tolower((unsigned char)c);
  }
  return r;
}

// The docstring of a function's methods: its catalogue entry as help() shows it.
std::string entry_doc(const char* category, const FnRow& r, bool twin) {
  std::string call = std::string(r.name) + "(";
  for (size_t i = 0; i < r.params.size(); ++i) {
    // A leading "!" marks a required parameter, "*" a repeatable one, and no mark an optional one.
    // Parameters "!t", "n" and "*x" of F show as F(t, [n], x, ...).
    std::string n = r.params[i].name;
    char mark = n.empty() ? 0 : n[0];
    if (mark == '!' || mark == '*') n.erase(0, 1);
    if (i) call += ", ";
    if (mark == '*')
      call += n + ", ...";
    else if (mark == '!')
      call += n;
    else
      call += "[" + n + "]";
  }
  call += ") -> ";
  call += r.ret_type;
  std::string d = call + "    [" + category + "]\n\n";
  if (twin)
    d += "Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,\n"
         "each a whole column or a single value; it returns the column.\n\n";
  else
    d += "Row-wise form: called once per row with that row's values.\n\n";
  d += r.desc;
  d += "\n";
  if (!r.params.empty()) {
    d += "\nParameters:\n";
    for (const CatParam& p : r.params) {
      std::string n = p.name;
      const char* how = "optional";
      if (!n.empty() && n[0] == '!') how = "required";
      if (!n.empty() && n[0] == '*') how = "one or more";
      if (!n.empty() && (n[0] == '!' || n[0] == '*')) n.erase(0, 1);
      d += "    " + n + " (" + p.type + ", " + how + ")";
      // The first character is tested, so a description may be empty but not null; the same holds
      // for the example below.
      if (*p.desc) d += std::string(": ") + p.desc;
      d += "\n";
    }
  }
  if (*r.example) d += std::string("\nExample: ") + r.example + "\n";
  std::string link = help_link(r.link, r.name);
  if (!link.empty()) d += "\nSee: " + link + "\n";
  return d;
}

// `row` and `category`: the catalogue entry of a row-wise method (null for
// a twin).
py::object method(mvl::ClassBuilder& cb, const std::string& name, std::vector<Param> params, const char* ret,
                  const Hints& h, std::string doc, const FnRow* row = nullptr,
                  const char* category = nullptr) {
  // check_pairing has made sure every row has its body.
  const mvl::Body* found = find_body(name);
  // A lone argument is taken by position only, as compiled one-argument
  // functions take it.
  if (params.size() == 1 && params[0].kind == Kind::Normal && !params[0].default_value)
    params[0].kind = Kind::PosOnly;
  mvl::FuncDef d = cb.def(name, std::move(params), *found);
  d.doc = std::move(doc);
  // Twins pass no row, so only row-wise methods have their parameters marked for missing values.
  // This and the settings below must come before make_func, which takes d over.
  if (row) mark_missing_params(category, *row, ret, d);
  if (ret && *ret) {
    Check c;
    d.return_annotation = h.of(ret, &c);
    // A str result hint admits text or None only; other hints never act on results.
    if (c == Check::Str) {
      d.return_check = Check::Str;
      d.return_check_name = "unicode";
    }
  }
  return mvl::staticmethod(mvl::make_func(std::move(d)));
}

// The entry is a plain list without keys, so only the order of the appends tells the fields apart.
// Parameter names keep their "!" or "*" mark here, unlike in the docstring.
py::list cat_entry(const char* category, const FnRow& r) {
  py::list params;
  for (const CatParam& p : r.params) {
    py::list one;
    one.append(py::str(p.name));
    one.append(py::str(p.type));
    one.append(py::str(p.desc));
    params.append(one);
  }
  py::list e;
  e.append(py::str(category));
  e.append(py::str(r.name));
  e.append(py::str(r.desc));
  e.append(py::str(r.example));
  e.append(py::str(help_link(r.link, r.name)));
  e.append(py::str(""));
  e.append(params);
  e.append(py::str(r.ret_type));
  return e;
}

// get_column as the host calls it (the C++ overload takes native forms).
py::object host_get_column(py::handle pdx, py::handle length, py::handle dtype, py::handle value) {
  return get_column(pdx, length, dtype, value);
}

}  // namespace

py::object build_wrangle_c2(const std::string& module, py::handle mveng) {
  Hints h;
  h.typing = mvl::imp("typing");
  h.Union = h.typing.attr("Union");
  h.Any = h.typing.attr("Any");
  h.datetime = mvl::attr("datetime", "datetime");
  h.pd = mvl::imp("pandas");
  h.mveng = py::reinterpret_borrow<py::object>(mveng);

  mvl::ClassBuilder cb("WrangleC2", module);
  // The class keeps no docstring of its own: its namespace is read as it is.
  std::vector<std::string> row_methods;
  // These names must be formed exactly as in the building loop below, or the check would cover
  // other names than those looked up.
  for (const Category& cat : categories()) {
    for (const FnRow& r : cat.rows) {
      row_methods.push_back("mvl_" + lower(r.name));
      if (r.twin_sig) row_methods.push_back("mvl_" + lower(r.name) + "_fast");
    }
  }
  // Has to run before the first call of method(), which dereferences what find_body returns.
  check_pairing(row_methods);
  py::list arr_fn;
  // Handed over while still empty and filled in the loop below, which relies on the builder
  // holding this same list object.
  cb.attr("arr_fn", arr_fn);
  for (const Category& cat : categories()) {
    for (const FnRow& r : cat.rows) {
      arr_fn.append(cat_entry(cat.name, r));
      std::string m = "mvl_" + lower(r.name);
      std::string doc = entry_doc(cat.name, r, false);
      cb.func(m, method(cb, m, parse_sig(r.row_sig, h), r.row_ret, h, std::move(doc), &r, cat.name));
      if (r.twin_sig) {
        // The twin signature leaves out engine and row_count, as they are put in front here: "col,
        // chars" becomes (engine, row_count, col, chars), the order left_fast takes. With at least
        // two parameters, a twin never meets the lone-argument rule of method().
        std::vector<Param> ps{Param("engine"), Param("row_count")};
        for (auto& p : parse_sig(r.twin_sig, h)) ps.push_back(std::move(p));
        cb.func(m + "_fast", method(cb, m + "_fast", std::move(ps), r.twin_ret, h, entry_doc(cat.name, r, true)));
      }
    }
  }

  // The helpers have no catalogue row and bypass method(), so they get no return annotation and no
  // automatic position-only argument; get_pdx therefore asks for posonly itself.
  auto helper = [&](const char* name, std::vector<Param> ps, mvl::Body body) {
    mvl::FuncDef d = cb.def(name, std::move(ps), std::move(body));
    cb.func(name, mvl::staticmethod(mvl::make_func(std::move(d))));
  };
  helper("get_column", {Param("pdx").hint(h.pd), Param("length").hint("int"), "dtype", "value"},
         impl<&host_get_column>);
  helper("get_column_n", {Param("pdx").hint(h.pd), Param("length").hint("int"), "value"}, impl<&get_column_n>);
  helper("get_pdx", {Param("engine").hint(h.mveng).posonly()}, impl<&get_pdx>);
  // The class itself carries no docstring: callers and the App read its namespace as it is.
  cb.member_doc("get_column",
                "value as a column of length rows: a column (anything with a dtype) as it is, made dates when\n"
                "dtype starts with \"datetime\"; any other value as a constant column of dtype (object when\n"
                "dtype is empty) on pdx's Series.\n"
                "Example:\n"
                "    WrangleC2.get_column(pd, 3, \"int64\", 5).tolist()  # [5, 5, 5]\n"
                "    WrangleC2.get_column(pd, 2, \"datetime64[ns]\", \"2024-01-05\").dt.day.tolist()  # "
                "[5, 5]\n"
                "    spend = pd.Series([1.5, 2.0])\n"
                "    WrangleC2.get_column(pd, 2, \"float64\", spend) is spend  # True");
  cb.member_doc("get_column_n",
                "value as it is: a number column form takes a column or a scalar alike.\n"
                "Example:\n"
                "    WrangleC2.get_column_n(pd, 3, 5), WrangleC2.get_column_n(pd, 2, pd.Series([1, "
                "2])).tolist()  # (5, [1, 2])");
  cb.member_doc("get_pdx",
                "The frame library the column forms build on for engine: pandas.\n"
                "Example:\n"
                "    WrangleC2.get_pdx(MVLEng.PANDAS) is pd  # True");
  return cb.build();
}

}  // namespace mvl::wrangle2
