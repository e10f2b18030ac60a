#include "instance_template_pay_type.hpp"

namespace mvl::sky_def {

void add_instance_template_pay_type(const Globals& g) {
  // The host's own Enum text form; no from_value.
  g.bind("InstanceTemplatePayType", make_str_enum({.name = "InstanceTemplatePayType",
                                                   .module = g.module_name(),
                                                   .members = named_members({"MP_PAYG", "MP_BYOL", "DEV"}),
                                                   .text = EnumText::Default}));
}

}  // namespace mvl::sky_def
