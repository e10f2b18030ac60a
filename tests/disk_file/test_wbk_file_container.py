"""WbkFile: the ".mvl" container round trip, absent and empty parts, the
replacement through a temporary file, and files that are not containers."""
import io
import json
import os
import stat
import zipfile

import pytest

from moravelcore.disk_file import WbkFile

JSON = json.dumps({"wbk_uuid": "u", "text": "\u00e9t\u00e9"}, indent=2)


def stream(text):
    s = io.StringIO(text)
    s.seek(len(text) // 2)  # the position plays no part
    return s


def test_round_trip(tmp_path):
    p = str(tmp_path / "w.mvl")
    orig, pres = "a,b\n1,é\n", "a,b\n2,ü\n" * 1000
    assert WbkFile.save_wbk_file(path=p, wbk_data_json=JSON, original_df_str_io=stream(orig),
                                 present_df_str_io=stream(pres)) is None
    with zipfile.ZipFile(p) as z:
        assert sorted(z.namelist()) == ["original.csv", "present.csv", "worksheet.json"]
        assert all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist())
    c = WbkFile.read_wbk_file(p)
    assert c.wbk_data_dict == json.loads(JSON)
    assert c.original_data_bytes_io.read() == orig.encode() and c.present_data_bytes_io.read() == pres.encode()
    del c.original_data_bytes_io, c.present_data_bytes_io
    assert list(vars(c)) == ["wbk_data_dict"]


@pytest.mark.parametrize("orig, pres", [(None, None), ("", None), (None, "x\n")])
def test_absent_and_empty_parts(tmp_path, orig, pres):
    p = str(tmp_path / "w.mvl")
    WbkFile.save_wbk_file(path=p, wbk_data_json="{}", original_df_str_io=None if orig is None else stream(orig),
                          present_df_str_io=None if pres is None else stream(pres))
    c = WbkFile.read_wbk_file(p)
    for got, want in ((c.original_data_bytes_io, orig), (c.present_data_bytes_io, pres)):
        assert (got is None) if want is None else (got.read() == want.encode())


def test_replacement_keeps_the_mode_and_leaves_no_temporary_file(tmp_path):
    p = tmp_path / "w.mvl"
    WbkFile.save_wbk_file(path=str(p), wbk_data_json="{}")
    umask = os.umask(0)
    os.umask(umask)
    assert stat.S_IMODE(p.stat().st_mode) == 0o666 & ~umask
    os.chmod(p, 0o640)
    inode = p.stat().st_ino
    WbkFile.save_wbk_file(path=str(p), wbk_data_json='{"v": 2}')
    assert stat.S_IMODE(p.stat().st_mode) == 0o640 and p.stat().st_ino != inode
    assert os.listdir(tmp_path) == ["w.mvl"]
    assert WbkFile.read_wbk_file(str(p)).wbk_data_dict == {"v": 2}


def test_failed_save_keeps_the_old_file(tmp_path):
    p = tmp_path / "w.mvl"
    WbkFile.save_wbk_file(path=str(p), wbk_data_json='{"v": 1}')

    class Broken(io.StringIO):
        def getvalue(self):
            raise OSError("disk full")
    with pytest.raises(OSError, match="disk full"):
        WbkFile.save_wbk_file(path=str(p), wbk_data_json='{"v": 2}', original_df_str_io=Broken("x"))
    assert os.listdir(tmp_path) == ["w.mvl"]
    assert WbkFile.read_wbk_file(str(p)).wbk_data_dict == {"v": 1}


def test_a_link_at_the_target_is_replaced_not_followed(tmp_path):
    victim = tmp_path / "victim.txt"
    victim.write_text("keep me")
    link = tmp_path / "w.mvl"
    link.symlink_to(victim)
    WbkFile.save_wbk_file(path=str(link), wbk_data_json="{}")
    assert victim.read_text() == "keep me" and not link.is_symlink()


def test_missing_folder(tmp_path):
    with pytest.raises(FileNotFoundError):
        WbkFile.save_wbk_file(path=str(tmp_path / "no" / "w.mvl"), wbk_data_json="{}")


def test_not_a_container(tmp_path):
    p = tmp_path / "x.mvl"
    p.write_bytes(b"plain text")
    with pytest.raises(zipfile.BadZipFile):
        WbkFile.read_wbk_file(str(p))
    with zipfile.ZipFile(p, "w") as z:
        z.writestr("present.csv", "a\n1\n")
    with pytest.raises(KeyError):
        WbkFile.read_wbk_file(str(p))


def test_a_file_with_a_long_name_is_saved(tmp_path):
    p = tmp_path / ("w" * 251 + ".mvl")
    WbkFile.save_wbk_file(path=str(p), wbk_data_json='{"v": 1}')
    assert os.listdir(tmp_path) == [p.name] and WbkFile.read_wbk_file(str(p)).wbk_data_dict == {"v": 1}
