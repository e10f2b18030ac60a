// The docstrings of the socket message protocol: what help() and an editor's hover show, and
// what the stubs carry.
#include "sock_protocol_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::sock_protocol {

// Reads both classes from the module, so it must run after they are set as attributes, as the
// module's init does.
void add_sock_protocol_docs(py::module_& m) {
  // The empty name stands for the class itself; SysCmd has constants only and needs no further
  // entries. The values in the example repeat the key table in sys_cmd.cpp, so a change to one of
  // them must be made in both places.
  document(m.attr("SysCmd"),
           {{"",
             "The protocol's constants: the system-command keys and the keys of a Worker Node's system\n"
             "statistics (FREE_MEMORY, DISK_TOTAL, ...). A key's text is its name, but for\n"
             "CREATE_EXT_SVC_NAME's; SYS_WORKER_COUNT, MAX_SYS_DICT_SIZE and INTERNAL_PORT_RANGE_BEGIN are\n"
             "numbers.\n"
             "Example:\n"
             "    SysCmd.PING_SYS, SysCmd.CREATE_EXT_SVC_NAME  # ('PING_SYS', 'EXT_SVC_NAME')\n"
             "    SysCmd.SYS_WORKER_COUNT, SysCmd.MAX_SYS_DICT_SIZE  # (1, 10000)\n"
             "    SysCmd.INTERNAL_PORT_RANGE_BEGIN  # 50000"}});
  // The index locate returns is also the length of the body: b"body" and b'a,b\n' are four bytes
  // each, hence the 4 in both examples. It counts bytes for a bytes message but characters for
  // text. The last example of locate ends with a tag but has no opening one, which raises an error
  // instead of giving (None, None).
  document(m.attr("APIFooter"),
           {{"",
             "The footer of a socket message: its keys (as class attributes) and the tagged JSON after "
             "the\n"
             "body.\n"
             "Example:\n"
             "    footer = APIFooter.generate({\"status\": \"success\"})\n"
             "    footer  # '<)(>{\"status\": \"success\"}<)(>'\n"
             "    APIFooter.locate(b\"body\" + footer.encode())  # ({'status': 'success'}, 4)"},
            {"generate",
             "The footer text of footer_dict: its JSON between two \"<)(>\" tags.\n"
             "Example:\n"
             "    footer = {APIFooter.NODE_PATH: \"/home/ubuntu/a.csv\", APIFooter.FILE_CHUNK: True}\n"
             "    APIFooter.generate(footer)  # '<)(>{\"NODE_PATH\": \"/home/ubuntu/a.csv\", \"FILE_CHUNK\": "
             "true}<)(>'"},
            {"locate",
             "(the footer's mapping, the index where it starts) of a message (text or bytes), or (None, "
             "None)\n"
             "when it does not end with a footer. Raises SystemError when the opening tag is missing.\n"
             "Example:\n"
             "    APIFooter.locate(\"a body alone\")  # (None, None)\n"
             "    APIFooter.locate(b'a,b\\n<)(>{\"OP_RESULT\": \"success\"}<)(>')  # ({'OP_RESULT': "
             "'success'}, 4)\n"
             "    try:\n"
             "        APIFooter.locate('{\"OP_RESULT\": \"success\"}<)(>')\n"
             "    except SystemError as e:\n"
             "        print(e)"}});
}

}  // namespace mvl::sock_protocol
