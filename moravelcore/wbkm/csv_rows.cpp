// The rows pandas' CSV writer hands over, one text per row, go through a
// small scanner that quotes each bare field holding "\r". A bare field holds
// no quote, delimiter or "\n" (the minimal quoting quotes those), so putting
// quotes round it is all the newer writer does differently.
#include "csv_rows.hpp"

#include <cstring>
#include <memory>
#include <string>

namespace mvl::wbkm {
namespace {

constexpr size_t kCsvBlock = size_t(1) << 20;

class CrQuoting {
 public:
  explicit CrQuoting(py::object write) : write_(std::move(write)) { out_.reserve(kCsvBlock + 4096); }

  void feed(const char* p, size_t n) {
    size_t i = 0;
    while (i < n) {
      switch (state_) {
        case State::Start: {
          const char c = p[i];
          if (c == '"') {
            out_.push_back(c);
            state_ = State::Quoted;
            ++i;
          } else if (c == ',' || c == '\n') {
            out_.push_back(c);
            ++i;
          } else {
            state_ = State::Bare;
            cr_ = false;
          }
          break;
        }
        case State::Bare: {
          size_t j = i;
          for (; j < n && p[j] != ',' && p[j] != '\n'; ++j)
            if (p[j] == '\r') cr_ = true;
          field_.append(p + i, j - i);
          i = j;
          if (i < n) {
            end_bare();
            out_.push_back(p[i++]);
            state_ = State::Start;
          }
          break;
        }
        case State::Quoted: {
          const void* q = std::memchr(p + i, '"', n - i);
          const size_t j = q ? size_t(static_cast<const char*>(q) - p) : n;
          out_.append(p + i, j - i);
          i = j;
          if (q) {
            out_.push_back('"');
            ++i;
            state_ = State::QuoteInQuoted;
          }
          break;
        }
        case State::QuoteInQuoted:
          if (p[i] == '"') {  // a doubled quote: still inside
            out_.push_back('"');
            ++i;
            state_ = State::Quoted;
          } else {
            state_ = State::Start;
          }
          break;
      }
    }
    if (out_.size() >= kCsvBlock) flush();
  }

  void finish() {
    if (state_ == State::Bare) end_bare();
    state_ = State::Start;
    flush();
  }

 private:
  enum class State : unsigned char { Start, Bare, Quoted, QuoteInQuoted };

  void end_bare() {
    if (cr_) out_.push_back('"');
    out_.append(field_);
    if (cr_) out_.push_back('"');
    field_.clear();
  }
  void flush() {
    if (out_.empty()) return;
    py::object view = steal(PyMemoryView_FromMemory(out_.data(), Py_ssize_t(out_.size()), PyBUF_READ));
    write_(view);
    view.attr("release")();
    out_.clear();
  }

  py::object write_;
  std::string out_, field_;
  State state_ = State::Start;
  bool cr_ = false;
};

// A text stream for pandas' writer whose write() feeds the scanner; the
// texts are encoded as UTF-8, strictly, as a file opened with that encoding.
py::object text_sink(const std::shared_ptr<CrQuoting>& scan) {
  ClassBuilder b("CsvRows", kModule);
  b.base(mvl::attr("io", "TextIOBase"));
  b.method("write", {"self", "s"}, [scan](Args& a) -> py::object {
    PyObject* s = a[1].ptr();
    if (!PyUnicode_Check(s)) type_error("write() argument must be str, not " + type_name(a[1]));
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(s, &n);
    if (!p) throw py::error_already_set();
    scan->feed(p, size_t(n));
    return steal(PyLong_FromSsize_t(PyUnicode_GET_LENGTH(s)));
  });
  b.method("writable", {"self"}, [](Args&) -> py::object { return py::bool_(true); });
  return b.build()();
}

}  // namespace

bool csv_quotes_cr() {
  py::object buf = mvl::attr("io", "StringIO")();
  mvl::attr("csv", "writer")(buf, py::arg("lineterminator") = "\n").attr("writerow")(py::make_tuple("a\rb"));
  return mvl::str(buf.attr("getvalue")()) == "\"a\rb\"\n";
}

void write_csv_quoting_cr(py::handle df, py::handle out, bool header) {
  auto scan = std::make_shared<CrQuoting>(out.attr("write"));
  df.attr("to_csv")(text_sink(scan), py::arg("index") = false, py::arg("encoding") = "utf-8",
                    py::arg("header") = header);
  scan->finish();
}

}  // namespace mvl::wbkm
