/*
 * Builds the abstract MpSubscription class and its concrete marketplace listings, one subclass for
 * each row of a static table. The base turns a product code into a page address, and the
 * subclasses supply the code, pay type and processor type from their row. add_mp_subscription has
 * to run before add_mp_listings, which also needs InstanceTemplatePayType bound.
 */
#include "mp_subscription.hpp"

namespace mvl::sky_def {

namespace {

// The cloud vendor's marketplace product pages.
constexpr const char* kMarketplaceBase = "https://aws.amazon.com";

struct Listing {
  const char* cls;
  const char* product_code;
  const char* pay_type;  // InstanceTemplatePayType member
  bool gpu;
};

constexpr Listing kListings[] = {
    {"CpuPaygMpSubscription", "k7rtm2bexq4vhn8dsa6wfgc3y", "MP_PAYG", false},
    {"GpuPaygMpSubscription", "t5nwq8ceh3rmb6vyk2sdxa7g", "MP_PAYG", true},
    {"CpuByolMpSubscription", "h2vcx9tnq6bmer4gwk8sdy3fa", "MP_BYOL", false},
    {"GpuByolMpSubscription", "r8bdw4kyt7cmh2qxs6vnge9fz", "MP_BYOL", true},
};

// Asks through self, so the base method uses the product code of the listing subclass it is called
// on.
py::object get_url(py::handle self) { return product_page(self.attr("get_product_code")()); }

// The base has no answer of its own and raises NotImplementedError; each listing class replaces
// this property.
py::object is_gpu_unknown(py::handle /*self*/) {
  PyErr_SetNone(PyExc_NotImplementedError);
  throw py::error_already_set();
}

}  // namespace

py::object product_page(py::handle product_code) {
  return py::str(std::string(kMarketplaceBase) + "/marketplace/pp?sku=" + str(product_code));
}

void add_mp_subscription(const Globals& g) {
  py::object str_t = str_type();
  ClassBuilder b("MpSubscription", g.module_name());
  b.base(g("ABC"));
  b.method("get_url", {"self"}, impl<&get_url>, str_t);
  b.static_method("get_product_code", {}, {}, str_t);
  b.abstract_method("get_instance_template_pay_type", {"self"}, returns_none);
  b.prop("is_gpu", impl<&is_gpu_unknown>);
  b.abstract_method("get_processor_type_name", {"self"}, returns_none);
  g.bind("MpSubscription", b.build());
}

void add_mp_listings(const Globals& g) {
  py::object str_t = str_type();
  py::object pay_types = g("InstanceTemplatePayType");
  for (const Listing& l : kListings) {
    ClassBuilder b(l.cls, g.module_name());
    b.base(g("MpSubscription"));
    // The method bodies keep this pointer after the loop ends. It stays valid because kListings
    // has static storage, whereas a captured reference to a local copy would not.
    const Listing* row = &l;
    b.static_method(
        "get_product_code", {}, [row](Args&) -> py::object { return py::str(row->product_code); }, str_t);
    b.method(
        "get_instance_template_pay_type", {"self"},
        [row](Args&) -> py::object { return this_module()("InstanceTemplatePayType").attr(row->pay_type); },
        pay_types);
    b.prop("is_gpu", [row](Args&) -> py::object { return py::bool_(row->gpu); });
    b.method(
        "get_processor_type_name", {"self"},
        [row](Args&) -> py::object { return py::str(row->gpu ? "GPU" : "CPU"); }, str_t);
    g.bind(l.cls, b.build());
  }
}

}  // namespace mvl::sky_def
