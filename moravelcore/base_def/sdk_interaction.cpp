#include "sdk_interaction.hpp"

namespace mvl::base_def {

py::object make_sdk_interaction() {
  // Host programs implement it; the library only passes it along.
  return ClassBuilder("SdkInteraction", mod("base_def"))
      .abc()
      .abstract_method("yes_no_question", {"self", "msg", Param("default_yes").def(py::bool_(true))})
      .build();
}

}  // namespace mvl::base_def
