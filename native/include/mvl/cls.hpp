// Host classes, string enumerations and dataclasses built from C++.
#pragma once

#include "mvl/func.hpp"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace mvl {

// Builds a real host class: `type(name, bases, ns)` or, for abstract bases,
// `abc.ABCMeta(name, bases, ns)`. Members keep the order they are added in.
// Method Funcs get module and qualname "<Class>.<method>" automatically.
class ClassBuilder {
 public:
  ClassBuilder(std::string name, std::string module);

  ClassBuilder& qualname(std::string q);  // default: the name
  ClassBuilder& doc(std::string d);
  ClassBuilder& base(py::handle b);       // in order; default: object
  ClassBuilder& abc();                    // metaclass abc.ABCMeta
  ClassBuilder& metaclass(py::handle m);

  // A plain class attribute (constant, nested class, any object).
  ClassBuilder& attr(const std::string& name, py::object value);

  // Methods: `params` includes `self` (or `cls`) where the host would.
  ClassBuilder& method(const std::string& name, std::vector<Param> params, Body body,
                       py::object ret_annotation = {}, Check ret_check = Check::None);
  ClassBuilder& static_method(const std::string& name, std::vector<Param> params, Body body,
                              py::object ret_annotation = {}, Check ret_check = Check::None);
  ClassBuilder& class_method(const std::string& name, std::vector<Param> params, Body body,
                             py::object ret_annotation = {});
  // An abstract method: the body raises NotImplementedError unless given.
  ClassBuilder& abstract_method(const std::string& name, std::vector<Param> params, Body body = {});
  // Read-only when `setter` is empty. Getter receives (self); setter (self, value).
  ClassBuilder& prop(const std::string& name, Body getter, Body setter = {});

  // A Func built elsewhere, placed as is (wrap it first when needed).
  ClassBuilder& func(const std::string& name, py::object f);

  // The docstring of a member (a method, static or class method, or
  // property), given before or after the member; build() fails on a name
  // that no member has.
  ClassBuilder& member_doc(const std::string& name, std::string d);

  // Full control of a method's FuncDef; module and qualname are filled in.
  FuncDef def(const std::string& name, std::vector<Param> params, Body body) const;

  const std::string& name() const { return name_; }
  const std::string& module_name() const { return module_; }
  std::string member_qualname(const std::string& m) const { return qualname_ + "." + m; }

  py::object build();

 private:
  std::string name_, module_, qualname_, doc_;
  std::vector<py::object> bases_;
  py::object meta_;
  std::vector<std::pair<std::string, py::object>> members_;
  std::vector<std::pair<std::string, std::string>> member_docs_;
};

// `(str, Enum)` classes. Each enumeration fixes its text form.
enum class EnumText : unsigned char {
  Value,    // str() and format() give the value
  Upper,    // the value in upper case
  Default,  // the host's own Enum form ("Kind.NAME")
};

struct EnumDef {
  std::string name;
  std::string module;
  std::string qualname;  // default: name
  std::vector<std::pair<std::string, std::string>> members;  // (member name, value)
  EnumText text = EnumText::Value;
  // The word of from_value's error: "<value> is not a valid <kind_word>".
  // Empty: no from_value.
  std::string kind_word;
};

py::object make_str_enum(const EnumDef& def);
// Members valued by their own names.
std::vector<std::pair<std::string, std::string>> named_members(std::initializer_list<const char*> names);

// Adds the package's from_value classmethod to an enumeration made elsewhere.
void add_from_value(py::object enum_cls, const std::string& kind_word);

struct DataField {
  std::string name;
  py::object annotation;  // type or text
  py::object default_value;  // null handle: required
  bool default_factory_list = false;  // field(default_factory=list)
};

// A real dataclass (dataclasses.dataclass applied to a built class).
// `extra` members are added to the class namespace before the decorator runs.
py::object make_dataclass(const std::string& name, const std::string& module,
                          const std::vector<DataField>& fields,
                          std::vector<std::pair<std::string, py::object>> extra = {},
                          bool frozen = false);

// Exception class deriving from `base` (Exception when empty).
py::object make_exception(const std::string& name, const std::string& module,
                          py::handle base = {}, const std::string& doc = "");

}  // namespace mvl
