// The docstrings of the socket message protocol: what help() and an editor's hover show, and
// what the stubs carry.
#include "sock_protocol_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::sock_protocol {

void add_sock_protocol_docs(py::module_& m) {
  document(m.attr("SysCmd"),
           {{"",
             "The protocol's constants: the system-command keys and the keys of a Worker Node's system\n"
             "statistics (FREE_MEMORY, DISK_TOTAL, ...)."}});
  document(m.attr("APIFooter"),
           {{"",
             "The footer of a socket message: its keys (as class attributes) and the tagged JSON after "
             "the\n"
             "body.\n"
             "Example:\n"
             "    footer = APIFooter.generate({\"status\": \"success\"})\n"
             "    footer  # '<)(>{\"status\": \"success\"}<)(>'\n"
             "    APIFooter.locate(b\"body\" + footer.encode())  # ({'status': 'success'}, 4)"},
            {"generate", "The footer text of footer_dict: its JSON between two \"<)(>\" tags."},
            {"locate",
             "(the footer's mapping, the index where it starts) of a message (text or bytes), or (None, "
             "None)\n"
             "when it does not end with a footer. Raises SystemError when the opening tag is missing."}});
}

}  // namespace mvl::sock_protocol
