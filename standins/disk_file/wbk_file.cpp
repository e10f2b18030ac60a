// WbkFile: the ".mvl" container, a ZIP archive of the worksheet JSON and the
// two CSV data parts, replaced whole on every save.
#include <algorithm>
#include <climits>
#include <mvl/files.hpp>
#include <string>

#include "disk_file.hpp"

namespace mvl::disk_file {

namespace {

constexpr const char* kJson = "worksheet.json";
constexpr const char* kOriginal = "original.csv";
constexpr const char* kPresent = "present.csv";
constexpr Py_ssize_t kChunk = Py_ssize_t(1) << 22;  // characters encoded at a time
constexpr long kReadPiece = 1L << 20;               // bytes inflated at a time

// os.<name>, or 0 where the platform has no such flag.
int os_flag(py::handle os, const char* name) {
  py::object v = attr_or_null(os, name);
  return v ? static_cast<int>(as_index(v)) : 0;
}

void close_quietly(py::handle o) {
  if (!o || o.is_none()) return;
  try {
    o.attr("close")();
  } catch (py::error_already_set& err) {
    mvl::catch_only(err);
  }
}

// The stream's whole text, encoded a chunk at a time: the bytes of a large
// table are never held twice.
void write_part(py::handle zf, const char* name, py::handle stream) {
  py::object textv = stream.attr("getvalue")();
  const Py_ssize_t n = PyObject_Length(textv.ptr());
  if (n < 0) throw py::error_already_set();
  // UTF-8 takes at most 4 bytes a character; ZIP64 only where it may be needed.
  const bool big = n >= (Py_ssize_t(1) << 29);
  py::object member = zf.attr("open")(name, "w", py::arg("force_zip64") = big);
  try {
    py::object write = member.attr("write");
    for (Py_ssize_t i = 0; i < n; i += kChunk) {
      py::object part = textv[py::slice(i, std::min(n, i + kChunk), 1)];
      write(part.attr("encode")("utf-8"));
    }
  } catch (...) {
    close_quietly(member);
    throw;
  }
  member.attr("close")();
}

}  // namespace

void save_wbk_file(py::handle path_like, py::handle wbk_data_json, py::handle original_df_str_io,
                   py::handle present_df_str_io) {
  py::module_ os = imp("os");
  py::object ospath = os.attr("path");
  py::object path = os.attr("fspath")(path_like);
  py::object folder = ospath.attr("dirname")(ospath.attr("abspath")(path));
  // A replaced file keeps its mode; a new one gets what a plain write gives.
  FreshFile::Commit how;
  how.keep_mode = true;
  write_fresh(
      path,
      [&](FreshFile& fresh) {
        py::object f = fresh.open("wb");
        py::module_ zipfile = imp("zipfile");
        py::object zf =
            zipfile.attr("ZipFile")(f, "w", py::arg("compression") = zipfile.attr("ZIP_DEFLATED"));
        try {
          zf.attr("writestr")(kJson, wbk_data_json.attr("encode")("utf-8"));
          if (!original_df_str_io.is_none()) write_part(zf, kOriginal, original_df_str_io);
          if (!present_df_str_io.is_none()) write_part(zf, kPresent, present_df_str_io);
        } catch (...) {
          close_quietly(zf);
          throw;
        }
        zf.attr("close")();
      },
      how);
  // The rename itself made durable; a folder that cannot be opened is left as it is.
  try {
    py::object dfd = os.attr("open")(folder, os_flag(os, "O_RDONLY"));
    try {
      os.attr("fsync")(dfd);
    } catch (py::error_already_set& err) {
      mvl::catch_only(err);
    }
    os.attr("close")(dfd);
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_OSError);
  }
}

namespace {

// What one entry may inflate to: INFLATE_RATIO_LIMIT times its packed size,
// and INFLATE_FLOOR_BYTES whatever its packing (class settings, read at each
// call). Real tables pack 2 to 20 times; only a table of nearly one repeated
// value packs 100 times or more, and deflate stops near 1000.
long long inflate_limit(long long packed) {
  py::object cls = this_module()("WbkFile");
  const long long ratio = as_index(cls.attr("INFLATE_RATIO_LIMIT"));
  const long long floor = as_index(cls.attr("INFLATE_FLOOR_BYTES"));
  const long long scaled =
      packed > 0 && ratio > 0 && packed > LLONG_MAX / ratio ? LLONG_MAX : std::max(0LL, ratio) * packed;
  return std::max(floor, scaled);
}

[[noreturn]] void refuse_entry(py::handle file_path, const char* name, long long limit, long long packed) {
  value_error("The worksheet file " + str(imp("os").attr("fspath")(file_path)) + " is refused: its entry " +
              name + " inflates past " + std::to_string(limit) + " bytes from " + std::to_string(packed) +
              " packed bytes, more than a real worksheet packs");
}

// The archive's size in bytes: no entry packs into more. Its file's position
// is left as it was.
long long archive_size(py::handle zf) {
  py::object fp = zf.attr("fp");
  py::object at = fp.attr("tell")();
  const long long size = as_index(fp.attr("seek")(0, 2));
  fp.attr("seek")(at);
  return size;
}

// One entry, inflated a piece at a time into a byte stream positioned at its
// start, and refused as soon as it passes its limit: what the archive's own
// directory says of the sizes is checked first but never trusted (a packed
// size larger than the archive would raise the limit).
py::object read_entry(py::handle zf, py::handle file_path, const char* name) {
  py::object info = zf.attr("getinfo")(name);
  const long long packed = std::min(as_index(info.attr("compress_size")), archive_size(zf));
  const long long limit = inflate_limit(packed);
  if (as_index(info.attr("file_size")) > limit) refuse_entry(file_path, name, limit, packed);
  py::object out = imp("io").attr("BytesIO")();
  py::object member = zf.attr("open")(info);
  try {
    py::object read = member.attr("read"), write = out.attr("write");
    const py::int_ piece(kReadPiece);
    long long total = 0;
    for (;;) {
      py::object chunk = read(piece);
      const Py_ssize_t n = PyObject_Length(chunk.ptr());
      if (n < 0) throw py::error_already_set();
      if (n == 0) break;
      total += n;
      if (total > limit) refuse_entry(file_path, name, limit, packed);
      write(chunk);
    }
  } catch (...) {
    close_quietly(member);
    throw;
  }
  member.attr("close")();
  out.attr("seek")(0);
  return out;
}

}  // namespace

py::object read_wbk_file(py::handle file_path) {
  py::object zf = imp("zipfile").attr("ZipFile")(file_path);
  py::object content;
  try {
    py::object names = imp("builtins").attr("set")(zf.attr("namelist")());
    py::object wbk_json = read_entry(zf, file_path, kJson).attr("getvalue")();
    auto part = [&](const char* name) -> py::object {
      const int has = PySequence_Contains(names.ptr(), py::str(name).ptr());
      if (has < 0) throw py::error_already_set();
      if (!has) return py::none();
      return read_entry(zf, file_path, name);
    };
    py::object wbk_dict = imp("json").attr("loads")(wbk_json.attr("decode")("utf-8"));
    content = this_module()("WbkFileContent")(wbk_dict, part(kOriginal), part(kPresent));
  } catch (...) {
    close_quietly(zf);
    throw;
  }
  zf.attr("close")();
  return content;
}

void wbk_file_content_init(py::handle self, py::handle wbk_data_dict, py::handle original_data_bytes_io,
                           py::handle present_data_bytes_io) {
  self.attr("wbk_data_dict") = wbk_data_dict;
  self.attr("original_data_bytes_io") = original_data_bytes_io;
  self.attr("present_data_bytes_io") = present_data_bytes_io;
}

py::object make_wbk_file_content() {
  ClassBuilder b("WbkFileContent", mod("disk_file"));
  b.method("__init__",
           {"self", Param("wbk_data_dict").none(), Param("original_data_bytes_io").none(),
            Param("present_data_bytes_io").none()},
           impl<&wbk_file_content_init>);
  return b.build();
}

py::object make_wbk_file() {
  ClassBuilder b("WbkFile", mod("disk_file"));
  b.static_method(
      "save_wbk_file",
      {"path", "wbk_data_json", Param("original_df_str_io").none(), Param("present_df_str_io").none()},
      impl<&save_wbk_file>);
  b.static_method("read_wbk_file", {"file_path"}, impl<&read_wbk_file>);
  // The bound on what an entry of a worksheet file may inflate to.
  b.attr("INFLATE_RATIO_LIMIT", py::int_(100));
  b.attr("INFLATE_FLOOR_BYTES", py::int_(64L << 20));
  return b.build();
}

}  // namespace mvl::disk_file
