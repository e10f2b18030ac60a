"""WbkFile: the ".mvl" container round trip, absent and empty parts, the
replacement through a temporary file, and files that are not containers."""
import io
import json
import os
import pathlib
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


FLIGHTS = os.path.join(os.path.dirname(__file__), "..", "data", "flights.csv")


def bomb(path, size, method=zipfile.ZIP_DEFLATED, name="present.csv"):
    """A worksheet file whose entry `name` inflates to `size` bytes of one repeated line."""
    with zipfile.ZipFile(path, "w", compression=method) as z:
        if name != "worksheet.json":
            z.writestr("worksheet.json", "{}")
        with z.open(name, "w") as m:
            piece = b"0\n" * (1 << 15)
            for _ in range(size // len(piece)):
                m.write(piece)
    return str(path)


def understate(path, name, stated):
    """The archive with the inflated size of `name` written as `stated` in both its headers."""
    with zipfile.ZipFile(path) as z:
        local = z.getinfo(name).header_offset
    raw = bytearray(pathlib.Path(path).read_bytes())
    raw[local + 22:local + 26] = stated.to_bytes(4, "little")
    central = raw.index(b"PK\x01\x02")
    while raw[central + 46:central + 46 + len(name)] != name.encode():
        central = raw.index(b"PK\x01\x02", central + 4)
    raw[central + 24:central + 28] = stated.to_bytes(4, "little")
    pathlib.Path(path).write_bytes(bytes(raw))


@pytest.fixture
def small_floor(monkeypatch):
    # The bound's floor (64 MiB) shrunk, so that files of a few megabytes show it.
    monkeypatch.setattr(WbkFile, "INFLATE_FLOOR_BYTES", 1 << 20)


@pytest.mark.parametrize("name", ["present.csv", "original.csv", "worksheet.json"])
@pytest.mark.parametrize("method", [zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2, zipfile.ZIP_LZMA])
def test_an_entry_that_inflates_past_its_bound_is_refused(tmp_path, small_floor, name, method):
    p = bomb(tmp_path / "bomb.mvl", 4 << 20, method, name)
    with zipfile.ZipFile(p) as z:
        packed = z.getinfo(name).compress_size
    with pytest.raises(ValueError) as e:
        WbkFile.read_wbk_file(p)
    assert str(e.value) == (f"The worksheet file {p} is refused: its entry {name} inflates past "
                            f"{max(1 << 20, 100 * packed)} bytes from {packed} packed bytes, more than a real "
                            "worksheet packs")


def test_a_size_the_archive_understates_is_not_believed(tmp_path, small_floor):
    # The entry says it holds 100 bytes: no more than that is inflated, and the check sum then fails.
    p = bomb(tmp_path / "bomb.mvl", 4 << 20)
    understate(p, "present.csv", 100)
    with pytest.raises(zipfile.BadZipFile, match="Bad CRC-32"):
        WbkFile.read_wbk_file(p)


def test_a_packed_size_the_archive_overstates_is_not_believed(tmp_path, small_floor):
    # The entry says it packs into 4 GiB, which would lift its limit past any inflation: the limit
    # counts from the archive's own size instead. (Newer zipfile refuses such an entry itself.)
    p = bomb(tmp_path / "bomb.mvl", 4 << 20)
    with zipfile.ZipFile(p) as z:
        local = z.getinfo("present.csv").header_offset
    raw = bytearray(pathlib.Path(p).read_bytes())
    raw[local + 18:local + 22] = (0xFFFFFFF0).to_bytes(4, "little")
    central = raw.rindex(b"PK\x01\x02")  # the last entry's record
    assert raw[central + 46:central + 57] == b"present.csv"
    raw[central + 20:central + 24] = (0xFFFFFFF0).to_bytes(4, "little")
    pathlib.Path(p).write_bytes(bytes(raw))
    size = os.path.getsize(p)
    with pytest.raises((ValueError, zipfile.BadZipFile)) as e:
        WbkFile.read_wbk_file(p)
    assert str(e.value) in (f"The worksheet file {p} is refused: its entry present.csv inflates past "
                            f"{max(1 << 20, 100 * size)} bytes from {size} packed bytes, more than a real "
                            "worksheet packs", "Overlapped entries: 'present.csv' (possible zip bomb)")


@pytest.mark.parametrize("floor", [1 << 10, 64 << 20])
def test_a_real_worksheet_opens_under_the_bound(tmp_path, monkeypatch, floor):
    # Real tables pack a few times (the flights about 3); with the floor far below their size the
    # ratio alone bounds them, and still lets them through.
    monkeypatch.setattr(WbkFile, "INFLATE_FLOOR_BYTES", floor)
    text = pathlib.Path(FLIGHTS).read_text(encoding="utf-8")
    p = str(tmp_path / "flights.mvl")
    WbkFile.save_wbk_file(path=p, wbk_data_json=JSON, original_df_str_io=io.StringIO(text),
                          present_df_str_io=io.StringIO(text * 4))
    c = WbkFile.read_wbk_file(p)
    assert c.wbk_data_dict == json.loads(JSON)
    assert c.original_data_bytes_io.read() == text.encode() and c.present_data_bytes_io.read() == (text * 4).encode()


def test_the_bound_is_a_ratio_and_a_floor():
    assert (WbkFile.INFLATE_RATIO_LIMIT, WbkFile.INFLATE_FLOOR_BYTES) == (100, 64 << 20)
