#include <mvl/mvl.hpp>
#include "keypair_store_docs.hpp"

namespace py = pybind11;

namespace mvl::keypair_store {
py::object build_key_pair_manager();
}

// sky_node is reached inside the calls: the cloud back end loads only when a
// key pair is made or deleted.
MVL_MODULE(keypair_store, m) { m.attr("KeyPairManager") = mvl::keypair_store::build_key_pair_manager();
  mvl::keypair_store::add_keypair_store_docs(m);
}
