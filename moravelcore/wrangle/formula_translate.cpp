#include "formula_translate.hpp"

#include <memory>
#include <unordered_set>
#include <vector>

#include "formula_help.hpp"
#include "mvl/names.hpp"
#include "step_access.hpp"
#include "written_places.hpp"

namespace mvl::wrangle {

U32 to_u32(py::handle s) {
  if (!PyUnicode_Check(s.ptr())) mvl::type_error("expected str, got " + mvl::type_name(s));
  Py_UCS4* buf = PyUnicode_AsUCS4Copy(s.ptr());
  if (!buf) throw py::error_already_set();
  U32 out(reinterpret_cast<char32_t*>(buf), static_cast<size_t>(PyUnicode_GET_LENGTH(s.ptr())));
  PyMem_Free(buf);
  return out;
}

py::str from_u32(const U32& s) {
  PyObject* o = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, s.data(), static_cast<Py_ssize_t>(s.size()));
  if (!o) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

std::string utf8(const U32& s) { return py::cast<std::string>(from_u32(s)); }

namespace {

U32 u(const std::string& ascii) { return U32(ascii.begin(), ascii.end()); }

void require_text(py::handle v, const char* param) {
  if (!PyUnicode_Check(v.ptr()))
    mvl::type_error(std::string("Argument '") + param + "' has incorrect type (expected str, got " +
                    mvl::type_name(v) + ")");
}

// A formula split at its column references: free text, where call heads are
// rewritten, and the rewritten references, which are left alone.
struct Piece {
  U32 text;
  bool literal;
  size_t written_from = 0, written_len = 0;  // where it stands in the formula as written
};

std::vector<Piece> split_columns(const U32& s, ColForm form) {
  static const U32 open = U"col[";
  std::vector<Piece> out;
  size_t start = 0;
  for (;;) {
    size_t c = s.find(open, start);
    if (c == U32::npos) break;
    size_t e = s.find(U']', c);
    if (e == U32::npos) mvl::attribute_error("Formula does not have closing ] for col[");
    out.push_back({s.substr(start, c - start), false, start, c - start});
    if (form == ColForm::Check) {
      out.push_back({U"_col_name_", true, c, e + 1 - c});
    } else {
      // A proper literal: no quote or backslash in a name can end it early.
      U32 lit = to_u32(py::repr(from_u32(s.substr(c + 4, e - c - 4))));
      out.push_back({(form == ColForm::Frame ? U"df[" : U"_mvl_row[") + lit + U"]", true, c, e + 1 - c});
    }
    start = e + 1;
  }
  out.push_back({s.substr(start), false, start, s.size() - start});
  return out;
}

U32 join(const std::vector<Piece>& pieces) {
  U32 out;
  for (const Piece& p : pieces) out += p.text;
  return out;
}

py::object wrangle_c() { return this_module()("WrangleC"); }

struct Match {
  size_t start, end;
};

bool call_name_char(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'.' || c == U'_';
}

// The matches of the call-head pattern as it is shipped, [A-Z]+[A-Z0-9\.\_]*\(,
// found in one pass: the host's engine takes the cube of the length of a run
// of capitals without "(" (5000 of them: half a minute), and a formula comes
// from anyone. A head starts at a capital and ends at the "(" right after its
// run of name characters; no start inside a run that meets no "(" matches.
std::vector<Match> call_heads(const U32& text) {
  std::vector<Match> out;
  for (size_t i = 0; i < text.size();) {
    if (!(text[i] >= U'A' && text[i] <= U'Z')) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && call_name_char(text[j])) ++j;
    if (j < text.size() && text[j] == U'(') {
      out.push_back({i, j + 1});
      i = j + 1;
    } else {
      i = j;
    }
  }
  return out;
}

std::vector<Match> find_all(py::handle pattern, const U32& text) {
  std::vector<Match> out;
  if (text.empty()) return out;
  if (PyUnicode_Check(pattern.ptr()) && PyUnicode_CompareWithASCIIString(pattern.ptr(), R"([A-Z]+[A-Z0-9\.\_]*\()") == 0)
    return call_heads(text);
  for (py::handle m : mvl::loaded("re").attr("finditer")(pattern, from_u32(text))) {
    py::object span = m.attr("span")();
    out.push_back({py::cast<size_t>(span[py::int_(0)]), py::cast<size_t>(span[py::int_(1)])});
  }
  return out;
}

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The names of the catalogue, read at call time. The catalogue as it is
// built (a list of lists) is searched in place, which for the few calls of
// a usual formula is cheaper than a table of all its names; a formula with
// many calls, or a catalogue of another shape, gets the table (one pass
// over it, as any other shape is read).
class Catalogue {
 public:
  Catalogue() : arr_fn_(mvl::loaded("moravelcore.wrangle2").attr("WrangleC2").attr("arr_fn")) {
    in_place_ = PyList_Check(arr_fn_.ptr());
    if (in_place_)
      for (Py_ssize_t i = 0; in_place_ && i < PyList_GET_SIZE(arr_fn_.ptr()); ++i) {
        PyObject* e = PyList_GET_ITEM(arr_fn_.ptr(), i);
        in_place_ = PyList_Check(e) && PyList_GET_SIZE(e) >= 2;
      }
    if (!in_place_) names_ = table();
  }

  bool contains(const std::string& name) {
    if (in_place_ && ++searches_ > kSearchesInPlace) {
      names_ = table();
      in_place_ = false;
    }
    if (!in_place_) return names_.count(name) > 0;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(arr_fn_.ptr()); ++i) {
      PyObject* e = PyList_GET_ITEM(arr_fn_.ptr(), i);
      if (!PyList_Check(e) || PyList_GET_SIZE(e) < 2) continue;  // changed while read
      PyObject* n = PyList_GET_ITEM(e, 1);
      if (!PyUnicode_Check(n)) continue;
      Py_ssize_t len = 0;
      const char* text = PyUnicode_AsUTF8AndSize(n, &len);
      if (!text) throw py::error_already_set();
      if (static_cast<size_t>(len) == name.size() && name.compare(0, name.size(), text, name.size()) == 0)
        return true;
    }
    return false;
  }

 private:
  static constexpr int kSearchesInPlace = 8;

  std::unordered_set<std::string> table() const {
    std::unordered_set<std::string> names;
    if (PyList_Check(arr_fn_.ptr())) {
      Py_ssize_t n = PyList_GET_SIZE(arr_fn_.ptr());
      names.reserve(static_cast<size_t>(n));
      for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* e = PyList_GET_ITEM(arr_fn_.ptr(), i);
        if (!PyList_Check(e) || PyList_GET_SIZE(e) < 2) {
          names.clear();
          break;
        }
        PyObject* name = PyList_GET_ITEM(e, 1);
        if (!PyUnicode_Check(name)) continue;
        Py_ssize_t len = 0;
        const char* text = PyUnicode_AsUTF8AndSize(name, &len);
        if (!text) throw py::error_already_set();
        names.emplace(text, static_cast<size_t>(len));
      }
      if (!names.empty() || n == 0) return names;
    }
    for (py::handle e : arr_fn_) {
      py::object n = py::reinterpret_borrow<py::object>(e)[py::int_(1)];
      if (PyUnicode_Check(n.ptr())) names.insert(py::cast<std::string>(n));
    }
    return names;
  }

  py::object arr_fn_;
  bool in_place_ = false;
  int searches_ = 0;
  std::unordered_set<std::string> names_;
};

enum class HeadForm { Fast, Row, Check };

struct CallRewriter {
  HeadForm form;
  bool has_udf;
  std::string engine, row_count;
  py::object formula_re, udf_re;
  // Read once per translation and shared by its forms.
  std::shared_ptr<Catalogue> names;

  CallRewriter(HeadForm f, bool udf, std::string eng, std::string rc)
      : form(f), has_udf(udf), engine(std::move(eng)), row_count(std::move(rc)) {
    py::object cls = wrangle_c();
    formula_re = cls.attr("FORMULA_REGEX");
    udf_re = cls.attr("UDF_FORMULA_REGEX");
    names = std::make_shared<Catalogue>();
  }
  // The same patterns and catalogue in another form.
  CallRewriter(const CallRewriter& other, HeadForm f, bool udf, std::string eng, std::string rc)
      : form(f),
        has_udf(udf),
        engine(std::move(eng)),
        row_count(std::move(rc)),
        formula_re(other.formula_re),
        udf_re(other.udf_re),
        names(other.names) {}

  // The catalogue call heads of `t` at the matches of the formula pattern
  // in `t`, each replaced where it was matched. With `map`, the pieces of
  // the result are traced to `t`'s place in the formula, `written_from`.
  U32 heads(const U32& t, const std::vector<Match>& matches, WrittenMap* map = nullptr,
            size_t written_from = 0) const {
    U32 out;
    size_t at = 0;
    for (const Match& m : matches) {
      std::string name = utf8(t.substr(m.start, m.end - m.start - 1));
      if (!names->contains(name))
        mvl::name_error("Unknown function " + name +
                        ". \nCan't find a function you need? Please consider using UDFs" +
                        unknown_function_help(name));
      std::string stem = name;
      for (char& c : stem)
        if (c == '.') c = '_';
      stem = ascii_lower(stem);
      out.append(t, at, m.start - at);
      U32 head = u("WrangleC2.mvl_" + stem + (form == HeadForm::Fast ? "_fast(" : "("));
      out += head;
      if (map) {
        // The method's name stands for the function's, its "(" for the "(".
        map->add(m.start - at, written_from + at, true);
        map->add(head.size() - 1, written_from + m.start, false);
        map->add(1, written_from + m.end - 1, true);
      }
      if (form == HeadForm::Fast) {
        U32 lead = u("'" + engine + "', " + row_count + ",");
        out += lead;
        if (map) map->add(lead.size(), written_from + m.end, false);
      }
      at = m.end;
    }
    if (map) map->add(t.size() - at, written_from + at, true);
    out.append(t, at, U32::npos);
    return out;
  }

  // Each head is replaced where it was matched, in one pass, so a name that
  // ends a longer one (DAY in TODAY) is never rewritten inside it.
  // A UDF head keeps its length, so `map` traces the result as it traces `text`.
  U32 rewrite(const U32& text, WrittenMap* map = nullptr, size_t written_from = 0) const {
    U32 t = text;
    if (has_udf) {
      U32 out;
      size_t at = 0;
      for (const Match& m : find_all(udf_re, t)) {
        out.append(t, at, m.start - at);
        if (form == HeadForm::Check) {
          out += U"_udf_(";
        } else {
          U32 head = t.substr(m.start, m.end - m.start - 1);
          for (char32_t& c : head)
            if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
          out += head + U"(";
        }
        at = m.end;
      }
      out.append(t, at, U32::npos);
      t = std::move(out);
    }
    return heads(t, find_all(formula_re, t), map, written_from);
  }

  U32 rewrite_pieces(std::vector<Piece>& pieces, WrittenMap* map = nullptr) const {
    for (Piece& p : pieces) {
      if (!p.literal) {
        p.text = rewrite(p.text, map, p.written_from);
      } else if (map) {
        // A reference's literal stands for its start; its "]" for the "]".
        map->add(p.text.size() - 1, p.written_from, false);
        map->add(1, p.written_from + p.written_len - 1, true);
      }
    }
    return join(pieces);
  }
};

constexpr std::pair<const char*, const char*> kForbidden[] = {
    {".__", "Accessing private members with __ is not supported"},
    {"__.", "Accessing private members with __ is not supported"},
    {")__", "Accessing private members with __ is not supported"},
    {"__(", "Accessing private members with __ is not supported"},
    {"import", "Importing libraries is not supported"},
    {"ast.", "Using ast is not supported"},
    {"lambda", "Using lambda functions is not supported"},
    {"eval(", "Using eval is not supported"},
    {"exec(", "Using exec is not supported"},
};

}  // namespace

py::str replace_column_names(py::handle formula, bool use_fast, bool remove_col_names) {
  require_text(formula, "formula_str");
  ColForm form = use_fast ? ColForm::Frame : remove_col_names ? ColForm::Check : ColForm::Row;
  return from_u32(join(split_columns(to_u32(formula), form)));
}

py::str replace_function_names(py::handle formula, const TranslateOptions& o) {
  require_text(formula, "formula_str");
  CallRewriter rw(o.use_fast ? HeadForm::Fast : HeadForm::Row, o.has_udf, o.engine, o.row_count);
  return from_u32(rw.rewrite(to_u32(formula)));
}

namespace {

void refuse_patterns(const U32& check) {
  U32 text;
  for (char32_t c : check)
    if (c != U'\'' && c != U'"' && c != U'\n' && c != U'+' && c != U' ') text.push_back(c);
  for (const auto& [pattern, message] : kForbidden)
    if (text.find(u(pattern)) != U32::npos) mvl::runtime_error(message);
}

void check_patterns(const U32& formula, const CallRewriter& rw) {
  std::vector<Piece> pieces = split_columns(formula, ColForm::Check);
  refuse_patterns(rw.rewrite_pieces(pieces));
}

}  // namespace

void validate_eval(py::handle formula, bool has_udf) {
  require_text(formula, "formula");
  check_patterns(to_u32(formula), CallRewriter(HeadForm::Check, has_udf, "PANDAS", "-1"));
}

py::str translate(py::handle engine, py::handle row_count, py::handle formula, bool use_fast, bool has_udf) {
  require_text(formula, "formula_str");
  U32 text = to_u32(formula);
  CallRewriter check(HeadForm::Check, has_udf, "PANDAS", "-1");
  if (has_udf) {
    check_patterns(text, check);
    std::vector<Piece> pieces = split_columns(text, use_fast ? ColForm::Frame : ColForm::Row);
    CallRewriter rw(check, use_fast ? HeadForm::Fast : HeadForm::Row, has_udf, mvl::str(engine),
                    mvl::str(row_count));
    return from_u32(rw.rewrite_pieces(pieces));
  }
  // Without UDF heads the checked text and the translation rewrite the same
  // free text, so each piece is matched once for both; the checked text
  // stands a placeholder for every column reference, as check_patterns does.
  std::vector<Piece> pieces = split_columns(text, use_fast ? ColForm::Frame : ColForm::Row);
  CallRewriter rw(check, use_fast ? HeadForm::Fast : HeadForm::Row, false, mvl::str(engine),
                  mvl::str(row_count));
  U32 checked, out;
  for (const Piece& p : pieces) {
    if (p.literal) {
      checked += U"_col_name_";
      out += p.text;
      continue;
    }
    std::vector<Match> matches = find_all(check.formula_re, p.text);
    checked += check.heads(p.text, matches);
    out += rw.heads(p.text, matches);
  }
  refuse_patterns(checked);
  return from_u32(out);
}

py::str translate_traced(py::handle engine, py::handle row_count, py::handle formula, bool use_fast,
                         bool has_udf, WrittenMap& map) {
  require_text(formula, "formula_str");
  U32 text = to_u32(formula);
  map = WrittenMap{};
  map.written_len = text.size();
  std::vector<Piece> pieces = split_columns(text, use_fast ? ColForm::Frame : ColForm::Row);
  CallRewriter rw(use_fast ? HeadForm::Fast : HeadForm::Row, has_udf, mvl::str(engine), mvl::str(row_count));
  return from_u32(rw.rewrite_pieces(pieces, &map));
}

long unclosed_reference(py::handle formula) {
  if (!PyUnicode_Check(formula.ptr())) return -1;
  U32 s = to_u32(formula);
  for (size_t c = s.find(U"col["); c != U32::npos; c = s.find(U"col[", c)) {
    size_t e = s.find(U']', c);
    if (e == U32::npos) return (long)c;
    c = e + 1;
  }
  return -1;
}

void refuse_bracket_names(py::handle df, py::handle text, const char* what) {
  if (!PyUnicode_Check(text.ptr())) return;
  std::string t = mvl::utf8(text);  // a lone surrogate: the host's own UnicodeEncodeError
  if (t.find("col[") == std::string::npos) return;
  // Such a name starts right after a "col[" and ends before a "]" that is not
  // the first one after it: the texts between are the only names it can be.
  // Asking the columns for those few is cheaper than reading every name (a
  // pandas 3 frame's names are Arrow texts); when one is there, or there are
  // many, every name is read.
  constexpr size_t kMaxAsked = 16;
  std::vector<std::string> asked;
  bool read_all = false;
  for (size_t p = t.find("col["); p != std::string::npos && !read_all; p = t.find("col[", p + 1)) {
    size_t first = t.find(']', p + 4);
    if (first == std::string::npos) break;
    for (size_t r = t.find(']', first + 1); r != std::string::npos; r = t.find(']', r + 1)) {
      if (asked.size() == kMaxAsked) {
        read_all = true;
        break;
      }
      asked.push_back(t.substr(p + 4, r - p - 4));
    }
  }
  // A formula without such a text reads no label.
  if (!read_all && asked.empty()) return;
  py::object columns = df.attr(mvl::name<"columns">());
  if (!read_all) {
    for (const std::string& name : asked) {
      int present = PySequence_Contains(columns.ptr(), py::str(name).ptr());
      if (present < 0) mvl::clear_only();  // the columns refuse the question: read them all
      if (present != 0) {
        read_all = true;
        break;
      }
    }
    if (!read_all) return;
  }
  for (py::handle c : columns) {
    if (!PyUnicode_Check(c.ptr())) continue;
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(c.ptr(), &size);
    if (!bytes) {
      // A lone surrogate: the text, UTF-8 itself, cannot refer to it.
      mvl::clear_only(PyExc_UnicodeEncodeError);
      continue;
    }
    std::string name(bytes, static_cast<size_t>(size));
    if (name.find(']') != std::string::npos && t.find("col[" + name + "]") != std::string::npos)
      mvl::value_error("Column name '" + name + "' holds \"]\", which ends a column reference col[...]: " +
                       what + " cannot refer to it (rename the column first)");
  }
}

py::object find_f(py::handle name) {
  py::object arr_fn = mvl::loaded("moravelcore.wrangle2").attr("WrangleC2").attr("arr_fn");
  py::object found;
  if (PyList_CheckExact(arr_fn.ptr())) {
    // The catalogue as it is built: read its entries' names in place.
    py::int_ one(1);
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(arr_fn.ptr()); ++i) {
      py::object entry = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(arr_fn.ptr(), i));
      bool plain = PyList_CheckExact(entry.ptr()) && PyList_GET_SIZE(entry.ptr()) > 1;
      py::object n = plain ? py::reinterpret_borrow<py::object>(PyList_GET_ITEM(entry.ptr(), 1))
                           : py::object(entry[one]);
      if (mvl::eq(n, name)) {
        found = entry;
        break;
      }
    }
  } else {
    for (py::handle e : arr_fn) {
      py::object entry = py::reinterpret_borrow<py::object>(e);
      if (mvl::eq(entry[py::int_(1)], name)) {
        found = entry;
        break;
      }
    }
  }
  if (!found) return py::none();
  return mvl::loaded("moravelcore.base_def").attr("MVLFunction")(found);
}

namespace {

// hasattr(cls, name) for a class of the plain metaclass, read from the
// classes' own tables base by base: most names asked have no twin, and the
// AttributeError getattr raises for each costs more than the question.
// Only a metaclass adds attributes of its own; another one is asked as
// hasattr asks it.
bool class_has(py::handle cls, py::handle key) {
  auto asked = [&] {
    PyObject* v = PyObject_GetAttr(cls.ptr(), key.ptr());
    if (v) return Py_DECREF(v), true;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
    PyErr_Clear();
    return false;
  };
  if (!PyType_Check(cls.ptr()) || Py_TYPE(cls.ptr()) != &PyType_Type) return asked();
  PyObject* mro = reinterpret_cast<PyTypeObject*>(cls.ptr())->tp_mro;
  if (!mro || !PyTuple_Check(mro)) return asked();
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i) {
    auto* t = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i));
    // object's attributes cannot be set, and it has none of these names.
    if (t == &PyBaseObject_Type) continue;
    PyObject* dict = t->tp_dict;
    if (!dict || !PyDict_Check(dict)) return asked();
    PyObject* hit = PyDict_GetItemWithError(dict, key.ptr());  // borrowed
    if (hit) return true;
    if (PyErr_Occurred()) throw py::error_already_set();
  }
  return false;
}

}  // namespace

py::str fast_method(py::handle name) {
  require_text(name, "f_name");
  std::string method;
  // The catalogue's names are ASCII: lowered here as the host lowers ASCII;
  // any other text by the host's own str methods.
  if (PyUnicode_CheckExact(name.ptr()) && PyUnicode_IS_ASCII(name.ptr())) {
    std::string stem = mvl::str(name);
    for (char& ch : stem) ch = ch == '.' ? '_' : (ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch);
    method = "mvl_" + stem + "_fast";
  } else {
    py::object stem = py::reinterpret_borrow<py::object>(name).attr("replace")(".", "_").attr("lower")();
    method = "mvl_" + mvl::str(stem) + "_fast";
  }
  return py::str(method);
}

bool has_fast_method(py::handle method) {
  return class_has(mvl::loaded("moravelcore.wrangle2").attr(mvl::name<"WrangleC2">()), method);
}

bool has_fast_f(py::handle name) { return has_fast_method(fast_method(name)); }

py::tuple catalogue_calls(py::handle formula) {
  require_text(formula, "formula_str");
  U32 text = to_u32(formula);
  py::list names;
  for (const Match& m : find_all(wrangle_c().attr("FORMULA_REGEX"), text)) {
    py::object rec = find_f(from_u32(text.substr(m.start, m.end - m.start - 1)));
    if (!rec.is_none()) names.append(rec.attr("name"));
  }
  return py::tuple(names);
}

bool all_f_has_fast(py::handle formula) {
  for (py::handle name : catalogue_calls(formula))
    if (!has_fast_f(name)) return false;
  return true;
}

namespace {

py::object replace_function_names_body(py::handle engine, py::handle row_count, py::handle formula_str,
                                       bool use_fast, bool has_udf) {
  TranslateOptions o{use_fast, has_udf, mvl::str(engine), mvl::str(row_count)};
  return replace_function_names(formula_str, o);
}

py::object has_fast_f_body(py::handle f_name) { return py::bool_(has_fast_f(f_name)); }

py::object find_f_body(py::handle f_name) {
  require_text(f_name, "f_name");
  return find_f(f_name);
}

py::object all_f_has_fast_body(py::handle formula_str) { return py::bool_(all_f_has_fast(formula_str)); }

void validate_eval_body(py::handle formula) { validate_eval(formula, false); }

}  // namespace

void add_formula_translation(mvl::ClassBuilder& cb) {
  // Declared in the order the class lists them.
  cb.static_method(
      "_replace_function_names",
      {"engine", "row_count", mvl::Param("formula_str").str(), mvl::Param("use_fast").def(py::bool_(false)),
       mvl::Param("has_udf").def(py::bool_(false))},
      impl<&replace_function_names_body>);
  cb.static_method("_has_fast_f", {mvl::Param("f_name").str()}, impl<&has_fast_f_body>);
  cb.static_method(
      "_replace_column_names_for_pandas",
      {mvl::Param("formula_str").str(), mvl::Param("use_fast").def(py::bool_(false)),
       mvl::Param("remove_col_names").def(py::bool_(false))},
      impl<&replace_column_names>);
  cb.static_method("_find_f", {mvl::Param("f_name").str()}, impl<&find_f_body>);
  cb.static_method("_all_f_has_fast", {mvl::Param("formula_str").str()}, impl<&all_f_has_fast_body>);
  cb.static_method(
      "_convert_to_pandas_function",
      {"engine", "row_count", mvl::Param("formula_str").str(), mvl::Param("use_fast").def(py::bool_(false)),
       mvl::Param("has_udf").def(py::bool_(false))},
      impl<&translate>);
  cb.static_method("_validate_eval", {mvl::Param("formula").str()}, impl<&validate_eval_body>);
}

// --- Spark helpers ------------------------------------------------------------

namespace {

U32 replace_all(const U32& s, const U32& from, const U32& to) {
  if (from.empty()) return s;
  U32 out;
  size_t at = 0;
  for (size_t p; (p = s.find(from, at)) != U32::npos; at = p + from.size()) {
    out.append(s, at, p - at);
    out += to;
  }
  out.append(s, at, U32::npos);
  return out;
}

[[noreturn]] void no_spark_close() {
  mvl::attribute_error("Formula does not have closing ] for column statement col[");
}

py::object safe_name(py::handle s) { return mvl::attr("re", "sub")("[^0-9a-zA-Z]+", "_", s); }

py::object spark_eval(py::handle formula) {
  if (!PyUnicode_Check(formula.ptr())) py::object(formula.attr("find"));  // the host's own error for None
  U32 text = to_u32(formula);
  size_t registered = 0;
  for (;;) {
    size_t c = text.find(U"col[");
    if (c == U32::npos) return from_u32(text);
    size_t e = text.find(U']', c);
    if (e == U32::npos) no_spark_close();
    U32 name = text.substr(c + 4, e - c - 4);
    text = replace_all(text, U"col[" + name + U"]", u("args[" + std::to_string(registered) + "]"));
    ++registered;
  }
}

py::object spark_final_formula_name(py::handle new_column_name) {
  return py::str("_mvl_formula_" + mvl::str(safe_name(new_column_name).attr("lower")()));
}

py::object col_args(py::handle formula) {
  if (!PyUnicode_Check(formula.ptr())) py::object(formula.attr("find"));
  U32 text = to_u32(formula);
  std::vector<U32> names;
  // The next reference begins after this one's "]": a name holding "col["
  // is one name.
  for (size_t c = text.find(U"col["), e = 0; c != U32::npos; c = text.find(U"col[", e + 1)) {
    e = text.find(U']', c);
    if (e == U32::npos) no_spark_close();
    U32 name = text.substr(c + 4, e - c - 4);
    bool seen = false;
    for (const U32& n : names) seen = seen || n == name;
    if (!seen) names.push_back(name);
  }
  U32 out;
  for (const U32& n : names) out += out.empty() ? n : U", " + n;
  return from_u32(out);
}

}  // namespace

void add_spark_helpers(mvl::ClassBuilder& cb) {
  cb.static_method("_get_python_safe_name", {mvl::Param("statement").str()}, impl<&safe_name>);
  cb.static_method("_get_spark_final_formula_name", {mvl::Param("new_column_name").str()},
                   impl<&spark_final_formula_name>);
  cb.static_method("_get_spark_eval", {mvl::Param("formula_str").str()}, impl<&spark_eval>);
  cb.static_method("_get_formula_col_args", {mvl::Param("formula_str").str()}, impl<&col_args>);
}

}  // namespace mvl::wrangle
