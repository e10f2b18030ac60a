// The files of a download stream, each built under a temporary name beside
// its target and renamed onto it once whole: a download broken off part way
// leaves every file old or new, never cut short under its own name.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::sock_client {

// While it stands, the chunks `self` receives go to part files: the file being
// received takes its name when the next file of the stream begins or
// finish_last() is called (the stream ended well); a file still open when the
// guard goes is removed.
class RunningDownload {
 public:
  explicit RunningDownload(py::handle self);
  ~RunningDownload();
  RunningDownload(const RunningDownload&) = delete;
  RunningDownload& operator=(const RunningDownload&) = delete;
  void finish_last();

 private:
  PyObject* self_;
};

// A chunk for a file other than the one being received means that one is
// whole: it takes its name first, so a refusal of the new path cannot take
// it along.
void finish_other(py::handle self, py::handle local);

// One chunk of the file `local` (its folder made already): a new file when
// `append` is false, else the continuation of the one being received. Outside
// a running download the chunk is made whole on its own (appended to a copy
// of the present file). `epoch` > 0 becomes the file's times.
void receive_chunk(py::handle self, py::handle local, bool append, py::handle data, py::handle epoch);

}  // namespace mvl::sock_client
