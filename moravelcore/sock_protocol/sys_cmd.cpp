/*
 * Builds the Python class SysCmd from a constant table: build_sys_cmd walks the rows in order and
 * sets one class attribute for each, a string or an integer, so a new constant needs only a new
 * row.
 */
#include "sys_cmd.hpp"

namespace mvl::sock_protocol {

namespace {

// (attribute, text value); an empty value marks an integer attribute.
struct Key {
  // The attribute's name in Python, which can differ from its text: CREATE_EXT_SVC_NAME holds
  // "EXT_SVC_NAME".
  const char* name;
  // Null, not "", marks an integer row; "" would give an empty string attribute.
  const char* text;
  // Read only when text is null; the string rows carry an unused 0.
  long number;
};

// The peer reads these by their exact text; the order is the vocabulary's.
constexpr Key kSysCmdKeys[] = {
    {"SYS_WORKER_COUNT", nullptr, 1},
    {"PING_SYS", "PING_SYS", 0},
    {"ACK", "ACK", 0},
    {"ERROR_MSG", "ERROR_MSG", 0},
    {"REQ_HANDLER_UUID", "REQ_HANDLER_UUID", 0},
    {"CREATE_WORKER", "CREATE_WORKER", 0},
    {"NEW_WORKER_ID", "NEW_WORKER_ID", 0},
    {"KILL_WORKER", "KILL_WORKER", 0},
    {"WORKER_ID_TO_KILL", "WORKER_ID_TO_KILL", 0},
    {"KILL_YOURSELF", "KILL_YOURSELF", 0},
    {"GET_SYSTEM_STAT", "GET_SYSTEM_STAT", 0},
    {"TOTAL_MEMORY", "TOTAL_MEMORY", 0},
    {"FREE_MEMORY", "FREE_MEMORY", 0},
    {"WORKER_MEMORY_LIST", "WORKER_MEMORY_LIST", 0},
    {"DISK_TOTAL", "DISK_TOTAL", 0},
    {"DISK_FREE", "DISK_FREE", 0},
    {"CPU_CORES", "CPU_CORES", 0},
    {"CREATE_EXT_SVC", "CREATE_EXT_SVC", 0},
    {"CREATE_EXT_SVC_NAME", "EXT_SVC_NAME", 0},
    {"EXT_SVC_PORT", "EXT_SVC_PORT", 0},
    {"CREATE_EXT_SVC_DARK_MODE", "CREATE_EXT_SVC_DARK_MODE", 0},
    {"CREATE_EXT_SVC_AUTO_START_AFTER_FAILURE", "CREATE_EXT_SVC_AUTO_START_AFTER_FAILURE", 0},
    {"CREATE_EXT_SVC_SINGLETON_PER_NODE", "CREATE_EXT_SVC_SINGLETON_PER_NODE", 0},
    {"CREATE_EXT_SVC_ADDITIONAL_START_ARGS", "CREATE_EXT_SVC_ADDITIONAL_START_ARGS", 0},
    {"RESTART_NODE_SVC", "RESTART_NODE_SVC", 0},
    {"MAX_SYS_DICT_SIZE", nullptr, 10000},
    {"INTERNAL_PORT_RANGE_BEGIN", nullptr, 50000},
    {"BC_MSG", "BC_MSG", 0},
    {"BC_MSG_VAL", "BC_MSG_VAL", 0},
};

}  // namespace

py::object build_sys_cmd(const std::string& module) {
  ClassBuilder b("SysCmd", module);
  for (const Key& k : kSysCmdKeys) {
    // PING_SYS has text and becomes a str; MAX_SYS_DICT_SIZE has none and becomes the int 10000.
    if (k.text)
      b.attr(k.name, py::str(k.text));
    else
      b.attr(k.name, py::int_(k.number));
  }
  return b.build();
}

}  // namespace mvl::sock_protocol
