// The table of every request and its response.
#pragma once

#include <vector>

namespace mvl::req_def {

// How a field's decoded JSON value becomes its attribute value.
enum class Conv : unsigned char { Plain, Conn, Eng, Model, FileStatusList, MetaList, ModelSearch };

// A field's default: None unless stated.
struct Default {
  enum Kind : unsigned char { None, True, False, Int } kind = None;
  long value = 0;
};

struct Field {
  const char* name;
  Default def = {};
  Conv conv = Conv::Plain;
};

struct Message {
  const char* name;   // "GetFileStatus": the classes are <name>Request and <name>Response
  const char* reply;  // result, typed, csv, stream_to_node, stream_to_app
  std::vector<Field> request;
  std::vector<Field> response;
};

const std::vector<Message>& messages();

}  // namespace mvl::req_def
