// The docstrings of the local files a worksheet reads and writes: what help() and an editor's hover show, and
// what the stubs carry.
#include "disk_file_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::disk_file {

// Looks the classes up on m, so module init must set them before this call; a missing one raises
// AttributeError. In each list the entry named "" describes the class itself, and the others use
// the method names given to the class builders, so renaming a method means renaming its entry
// here.
void add_disk_file_docs(py::module_& m) {
  // The five rows of the class example come from nrows=5, which ends the parse early; BOTTOM and
  // RANDOM parse the whole file before cutting. Samples of None, zero or less, or another sampling
  // word, give the whole file, as in the 4000-row example.
  document(m.attr("DiskFile"),
           {{"",
             "Reads data files on this machine: DiskFile().\n"
             "Example:\n"
             "    top = DiskFile().load_csv(\"data/customers.csv\", \"utf-8\", \"TOP\", 5)\n"
             "    top.shape, top[\"customer_id\"].tolist()  # ((5, 7), [1, 2, 3, 4, 5])"},
            {"get_file_status",
             "A FileStatus of the file path, or of each file of the folder path (every depth when\n"
             "recursive), names sorted.\n"
             "Example:\n"
             "    found = DiskFile.get_file_status(\"data\", recursive=True)\n"
             "    [(s.file_path, s.file_size > 0) for s in found]  # [('data/customers.csv', True)]"},
            {"load_csv",
             "The CSV file_path as a pandas frame, in encoding; sampling \"TOP\", \"BOTTOM\" or "
             "\"RANDOM\" (any\n"
             "case) reads samples rows of it.\n"
             "Example:\n"
             "    DiskFile().load_csv(\"data/customers.csv\", \"utf-8\", 4000).shape  # (4000, 7)"},
            {"load_non_csv",
             "The file path as a pandas frame by its ending: Parquet, Excel (the first sheet), JSON, "
             "Feather or\n"
             "CSV. Raises ValueError \"Unsupported file type: ...\" for another."}});
  // Both streams are None when the archive has no such entry; otherwise they stand at position 0,
  // ready for read_csv.
  document(m.attr("WbkFileContent"),
           {{"",
             "What a worksheet file holds: wbk_data_dict (its JSON), original_data_bytes_io and\n"
             "present_data_bytes_io (the CSV bytes, or None)."}});
  // Saving takes text streams and encodes them as UTF-8, while reading hands back byte streams.
  // The reader also raises ValueError for an entry that inflates past its limit, the larger of a
  // floor and a multiple of its packed size: by default 1 MiB packed may grow to 100 MiB, and 1
  // KiB still gets the 64 MiB floor.
  document(m.attr("WbkFile"),
           {{"",
             "The worksheet file (.mvl): a ZIP of worksheet.json and the original and present data as "
             "CSV.\n"
             "Example:\n"
             "    mgr = WorksheetManager()\n"
             "    mgr.load(DiskFileConnConf(file_path=\"data/customers.csv\")).success  # True\n"
             "    mgr.save_wbk(DiskFileConnConf(file_path=\"customers.mvl\")).success  # True\n"
             "    content = WbkFile.read_wbk_file(\"customers.mvl\")\n"
             "    len(content.wbk_data_dict[\"step_list\"]), "
             "pd.read_csv(content.original_data_bytes_io).shape  # (1, (4000, 7))"},
            {"save_wbk_file",
             "Writes the worksheet file path from wbk_data_json and the two CSV streams (each left out "
             "when\n"
             "None), through a temporary file renamed into place. Returns None."},
            {"read_wbk_file",
             "The WbkFileContent of the worksheet file file_path. Raises zipfile.BadZipFile for another "
             "file,\n"
             "KeyError when it has no worksheet.json.\n"
             "Example:\n"
             "    mgr = WorksheetManager()\n"
             "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\"]}))\n"
             "    mgr.save_wbk(DiskFileConnConf(file_path=\"cities.mvl\")).success  # True\n"
             "    content = WbkFile.read_wbk_file(\"cities.mvl\")\n"
             "    sorted(vars(content))  # ['original_data_bytes_io', 'present_data_bytes_io', "
             "'wbk_data_dict']"}});
}

}  // namespace mvl::disk_file
