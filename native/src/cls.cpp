/*
 * Builds Python classes, enums, dataclasses and exceptions from native code, so that callables
 * written in C++ appear as ordinary class members. A ClassBuilder only gathers state: its chained
 * calls fill lists of bases, members and docstrings, and build() turns them into a namespace dict
 * and calls the metaclass on it. The method-like calls go through def(), which fills a FuncDef,
 * then make_func, and end in attr(). The free functions need no builder: they drive the enum and
 * dataclasses modules or the C API directly, and document() sets docstrings on an owner that
 * already exists.
 */
#include "mvl/cls.hpp"

#include "mvl/docs.hpp"
#include "mvl/host.hpp"

namespace mvl {

// qualname_ copies the member name_, because the parameter has been moved from by then. Members
// initialise in declaration order, so name_ must stay declared before qualname_.
ClassBuilder::ClassBuilder(std::string name, std::string module)
    : name_(std::move(name)), module_(std::move(module)), qualname_(name_) {}

// def() fills in a member's qualified name when it runs, so a later call here does not alter
// members already added.
ClassBuilder& ClassBuilder::qualname(std::string q) {
  qualname_ = std::move(q);
  return *this;
}
ClassBuilder& ClassBuilder::doc(std::string d) {
  doc_ = std::move(d);
  return *this;
}
ClassBuilder& ClassBuilder::base(py::handle b) {
  bases_.push_back(py::reinterpret_borrow<py::object>(b));
  return *this;
}
// Shares meta_ with metaclass(), so the later call wins. Setting either one makes build() skip
// deriving the metaclass from the bases.
ClassBuilder& ClassBuilder::abc() {
  meta_ = py::module_::import("abc").attr("ABCMeta");
  return *this;
}
ClassBuilder& ClassBuilder::metaclass(py::handle m) {
  meta_ = py::reinterpret_borrow<py::object>(m);
  return *this;
}

// Repeated names are all kept here; build() writes them in order, so the last one added ends up in
// the class.
ClassBuilder& ClassBuilder::attr(const std::string& name, py::object value) {
  members_.emplace_back(name, std::move(value));
  return *this;
}

// Only prepares the definition and leaves the builder unchanged; the caller sets any return
// annotation or check before passing it to make_func.
FuncDef ClassBuilder::def(const std::string& name, std::vector<Param> params, Body body) const {
  FuncDef d;
  d.name = name;
  d.qualname = member_qualname(name);
  d.module = module_;
  d.params = std::move(params);
  d.body = std::move(body);
  return d;
}

ClassBuilder& ClassBuilder::method(const std::string& name, std::vector<Param> params, Body body,
                                   py::object ret_annotation, Check ret_check) {
  FuncDef d = def(name, std::move(params), std::move(body));
  d.return_annotation = std::move(ret_annotation);
  d.return_check = ret_check;
  return attr(name, make_func(std::move(d)));
}

ClassBuilder& ClassBuilder::static_method(const std::string& name, std::vector<Param> params, Body body,
                                          py::object ret_annotation, Check ret_check) {
  FuncDef d = def(name, std::move(params), std::move(body));
  d.return_annotation = std::move(ret_annotation);
  d.return_check = ret_check;
  return attr(name, staticmethod(make_func(std::move(d))));
}

ClassBuilder& ClassBuilder::class_method(const std::string& name, std::vector<Param> params, Body body,
                                         py::object ret_annotation) {
  FuncDef d = def(name, std::move(params), std::move(body));
  d.return_annotation = std::move(ret_annotation);
  return attr(name, classmethod(make_func(std::move(d))));
}

// Python refuses to instantiate the class only if its metaclass is ABCMeta or derives from it.
// Nothing here sets that, so the builder also needs abc(), a suitable metaclass() or a base that
// brings one.
ClassBuilder& ClassBuilder::abstract_method(const std::string& name, std::vector<Param> params, Body body) {
  if (!body)
    body = [](Args&) -> py::object {
      // The Python error must be set first, since error_already_set takes over whatever error is
      // pending.
      PyErr_SetNone(PyExc_NotImplementedError);
      throw py::error_already_set();
    };
  py::object f = make_func(def(name, std::move(params), std::move(body)));
  py::setattr(f, "__isabstractmethod__", py::bool_(true));
  return attr(name, f);
}

ClassBuilder& ClassBuilder::prop(const std::string& name, Body getter, Body setter) {
  py::object g = make_func(def(name, {"self"}, std::move(getter)));
  py::object s = py::none();
  // Without a setter, None is passed to property and the attribute is read-only.
  if (setter) s = make_func(def(name, {"self", "value"}, std::move(setter)));
  return attr(name, property(g, s));
}

ClassBuilder& ClassBuilder::func(const std::string& name, py::object f) { return attr(name, std::move(f)); }

// Held until build(), so a docstring may be given before its member is added.
ClassBuilder& ClassBuilder::member_doc(const std::string& name, std::string d) {
  member_docs_.emplace_back(name, std::move(d));
  return *this;
}

namespace {

// Sets the docstring of a class member: the Func itself, the Func a static
// or class method wraps (and the wrapper's own copy), or a property.
void set_member_doc(const std::string& cls, const std::string& name, py::handle member, const std::string& d) {
  py::str text(d);
  if (is_func(member)) {
    py::setattr(member, "__doc__", text);
    return;
  }
  if (py::isinstance(member, attr("builtins", "staticmethod")) ||
      py::isinstance(member, attr("builtins", "classmethod"))) {
    py::setattr(member.attr("__func__"), "__doc__", text);
    py::setattr(member, "__doc__", text);
    return;
  }
  if (py::isinstance(member, attr("builtins", "property"))) {
    py::setattr(member, "__doc__", text);
    return;
  }
  throw std::runtime_error(cls + "." + name + " takes no docstring");
}

}  // namespace

// An entry with an empty name documents the owner itself. Entries apply in order, so when one
// throws, those before it have already taken effect.
void document(py::handle owner, std::initializer_list<DocEntry> entries) {
  std::string where = py::cast<std::string>(owner.attr("__name__"));
  for (const DocEntry& e : entries) {
    if (*e.name == '\0') {
      py::setattr(owner, "__doc__", py::str(e.doc));
      continue;
    }
    // the owner's own member, not one it inherits
    py::object own = owner.attr("__dict__");
    py::str key(e.name);
    if (!own.contains(key))
      throw std::runtime_error("docstring for " + where + "." + e.name + ", which has no member");
    // The lookup goes through __dict__ because getattr would unwrap a static or class method, and
    // set_member_doc needs to see the wrapper.
    set_member_doc(where, e.name, own[key], e.doc);
  }
}

py::object ClassBuilder::build() {
  py::dict ns;
  ns["__module__"] = py::str(module_);
  ns["__qualname__"] = py::str(qualname_);
  ns["__doc__"] = doc_.empty() ? py::object(py::none()) : py::object(py::str(doc_));
  // Runs after the three dunder entries, so a member with one of those names replaces it.
  for (auto& [k, v] : members_) ns[py::str(k)] = v;
  for (auto& [k, d] : member_docs_) {
    py::str key(k);
    if (!ns.contains(key)) throw std::runtime_error("docstring for " + qualname_ + "." + k + ", which has no member");
    // The text is set on the member object itself, so an object registered under two names shows
    // the last docstring under both.
    set_member_doc(qualname_, k, ns[key], d);
  }
  py::tuple bases(bases_.size());
  for (size_t i = 0; i < bases_.size(); ++i) bases[i] = bases_[i];
  py::object meta = meta_;
  if (!meta) {
    // The most derived metaclass of the bases, as class statements do.
    meta = type_type();
    for (auto& b : bases_) {
      py::object bm = host_type(Py_TYPE(b.ptr()));
      // Moves to a base's metaclass only if it derives from the current choice: bases with
      // metaclasses type and ABCMeta give ABCMeta. If two are unrelated the first stays, and the
      // metaclass call below raises Python's usual conflict error.
      if (PyObject_IsSubclass(bm.ptr(), meta.ptr()) == 1) meta = bm;
    }
  }
  return meta(py::str(name_), bases, ns);
}

std::vector<std::pair<std::string, std::string>> named_members(std::initializer_list<const char*> names) {
  std::vector<std::pair<std::string, std::string>> v;
  for (const char* n : names) v.emplace_back(n, n);
  return v;
}

void add_from_value(py::object enum_cls, const std::string& kind_word) {
  FuncDef d;
  d.name = "from_value";
  d.qualname = py::cast<std::string>(enum_cls.attr("__qualname__")) + ".from_value";
  d.module = py::cast<std::string>(enum_cls.attr("__module__"));
  d.params = {"cls", "value"};
  d.doc = "The member equal to value (a member or its value, the text).\n\nRaises ValueError \"<value> is not a valid " + kind_word +
          "\" when no member is.";
  d.body = [kind_word](Args& a) -> py::object {
    py::handle cls = a[0], value = a[1];
    // Iterating an enum skips aliases and follows definition order, so the first equal member is
    // returned. Members that are also str, as make_str_enum creates, compare equal to their plain
    // text.
    for (py::handle m : cls) {
      int eq = PyObject_RichCompareBool(m.ptr(), value.ptr(), Py_EQ);
      if (eq < 0) throw py::error_already_set();
      if (eq) return py::reinterpret_borrow<py::object>(m);
    }
    // No return follows, so value_error has to leave by throwing.
    value_error(str(value) + " is not a valid " + kind_word);
  };
  py::setattr(enum_cls, "from_value", classmethod(make_func(std::move(d))));
}

// Uses Enum's functional form with str mixed in, so each member is also a string. If two names
// share a value, the second becomes an alias of the first.
py::object make_str_enum(const EnumDef& def) {
  py::module_ enum_mod = py::module_::import("enum");
  py::list members;
  for (auto& [n, v] : def.members) members.append(py::make_tuple(n, v));
  std::string qual = def.qualname.empty() ? def.name : def.qualname;
  py::object cls = enum_mod.attr("Enum")(py::str(def.name), members, py::arg("module") = def.module,
                                         py::arg("qualname") = qual,
                                         py::arg("type") = str_type());
  auto mk = [&](const char* name, std::vector<Param> params, Body body) {
    FuncDef d;
    d.name = name;
    d.qualname = qual + "." + name;
    d.module = def.module;
    d.params = std::move(params);
    d.body = std::move(body);
    return make_func(std::move(d));
  };
  Body text;
  // For an enum Color with member RED of value "red", Value gives "red", Upper gives "RED" and
  // Default gives "Color.RED". Default uses the short name, not the qualified one.
  switch (def.text) {
    case EnumText::Value:
      text = [](Args& a) -> py::object { return py::str(a[0].attr("_value_")); };
      break;
    case EnumText::Upper:
      text = [](Args& a) -> py::object { return py::str(a[0].attr("_value_")).attr("upper")(); };
      break;
    case EnumText::Default: {
      std::string cname = def.name;
      text = [cname](Args& a) -> py::object {
        return py::str(cname + "." + py::cast<std::string>(a[0].attr("_name_")));
      };
      break;
    }
  }
  py::setattr(cls, "__str__", mk("__str__", {"self"}, text));
  // The lambda holds its own copy of text, as it outlives this call. With the text "red", the spec
  // ">5" gives two spaces and then "red".
  py::setattr(cls, "__format__", mk("__format__", {"self", "format_spec"}, [text](Args& a) -> py::object {
                // format(member, spec) formats the text form as a str would.
                py::object s = text(a);
                return s.attr("__format__")(a[1]);
              }));
  if (!def.kind_word.empty()) add_from_value(cls, def.kind_word);
  return cls;
}

py::object make_dataclass(const std::string& name, const std::string& module, const std::vector<DataField>& fields,
                          std::vector<std::pair<std::string, py::object>> extra, bool frozen) {
  py::module_ dc = py::module_::import("dataclasses");
  py::dict ns, ann;
  // The decorator resolves text annotations in the class's module, which is
  // still being initialised; decorate first, then name the real module.
  ns["__module__"] = py::str("dataclasses");
  ns["__qualname__"] = py::str(name);
  // Annotation order becomes the order of the __init__ parameters, so a field without a default
  // may not follow one that has one; the decorator raises TypeError.
  for (const DataField& f : fields) {
    ann[py::str(f.name)] = f.annotation ? f.annotation : py::object(py::str("typing.Any"));
    // Takes priority over default_value. The factory gives each instance its own list, where
    // dataclasses rejects a plain list as a default.
    if (f.default_factory_list)
      ns[py::str(f.name)] = dc.attr("field")(py::arg("default_factory") = list_type());
    else if (f.default_value)
      ns[py::str(f.name)] = f.default_value;
  }
  ns["__annotations__"] = ann;
  // Extras are written last, so one named like a field replaces its default. They get no
  // annotation here and so do not become fields by themselves.
  for (auto& [k, v] : extra) ns[py::str(k)] = v;
  py::object cls = type_type()(py::str(name), py::tuple(), ns);
  cls = dc.attr("dataclass")(py::arg("frozen") = frozen)(cls);
  py::setattr(cls, "__module__", py::str(module));
  return cls;
}

py::object make_exception(const std::string& name, const std::string& module, py::handle base,
                          const std::string& doc) {
  std::string dotted = module + "." + name;
  PyObject* b = base ? base.ptr() : PyExc_Exception;
  // Splits the dotted name at its last dot to get __module__ and __name__. An empty doc is passed
  // as null, which sets no docstring.
  PyObject* e = PyErr_NewExceptionWithDoc(dotted.c_str(), doc.empty() ? nullptr : doc.c_str(), b, nullptr);
  if (!e) throw py::error_already_set();
  // The call returned a new reference, so it is taken over; borrowing would leak one.
  return py::reinterpret_steal<py::object>(e);
}

}  // namespace mvl
