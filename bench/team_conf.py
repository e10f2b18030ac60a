"""The organisation configuration on a valid cache: `TeamConfManager.configure()` over 50 cached files of
100 KB each (reading the cache and the stamp, hashing, comparing) against plain Python reading the same
files and hashing their joined text with sha256. Best of 7 runs of 10 calls each, alternating. Prints a
markdown section; ratio = ours / plain."""
import hashlib
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_home = tempfile.mkdtemp(prefix="mvl-bench-home-")
os.environ["HOME"] = os.environ["USERPROFILE"] = _home

from bench.timing import best  # noqa: E402
from moravelcore.base_conf import base_conf_glbl  # noqa: E402
from moravelcore.setup_def import ConfType, MVLEnvironment  # noqa: E402
from moravelcore.sky_conf import SkyConfManager  # noqa: E402
from moravelcore.team_conf import TeamConfManager, TeamConfReader, TeamConfWriter  # noqa: E402

FILES, SIZE, CALLS = 50, 100_000, 10


def main():
    env = MVLEnvironment.DEV
    root = base_conf_glbl.get_config_dir()
    kinds = [ConfType.APP, ConfType.CORE, ConfType.NODE]
    index = "[dev]\n" + "".join(f"{k.name_to_lower()}_conf_{i} = s3://org/{i}.conf\n"
                                 for i, k in ((i, kinds[i % 3]) for i in range(FILES)))
    index = index.replace("core_conf_", "base_conf_")
    w = TeamConfWriter(env, root)
    w.write_team_config(index)
    line = "setting_%05d = " + "v" * 40 + "\n"
    texts = ["".join(line % j for j in range(SIZE // 56))[:SIZE] for _ in range(FILES)]
    per_kind = {k: texts[i::3] for i, k in enumerate(kinds)}
    for k, lst in per_kind.items():
        w.write(k, lst)
    base_conf_glbl.add_sky_config_as_default({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "bench"})
    stamp = time.time()
    base_conf_glbl.team_config__last_check_date = stamp
    base_conf_glbl.team_config__hash_value = TeamConfReader(env, root).generate_hash(stamp)
    files = [os.path.join(root, "team.conf")] + [
        os.path.join(root, "team_conf_files", "dev", f"{k.name_to_lower()}_{n}.conf")
        for k in kinds for n in range(1, len(per_kind[k]) + 1)]

    def plain_once():
        parts = []
        for p in files:
            with open(p, encoding="utf-8") as f:
                parts.append(f.read())
        return hashlib.sha256("".join(parts).encode("utf-8")).hexdigest()

    m = TeamConfManager(env, base_conf_glbl, SkyConfManager())
    m.configure()
    assert m.get_config_text_list(ConfType.APP) == per_kind[ConfType.APP] and m._team_conf_cloud_manager is None

    def ours():
        for _ in range(CALLS):
            TeamConfManager(env, base_conf_glbl, SkyConfManager()).configure()

    def theirs():
        for _ in range(CALLS):
            plain_once()

    t_ours, t_theirs = [], []
    for _ in range(7):
        t_ours.append(best(ours, 1))
        t_theirs.append(best(theirs, 1))
    o, t = min(t_ours), min(t_theirs)
    print("## Organisation configuration on a valid cache (team_conf)\n")
    print(f"{FILES} cached files of {SIZE // 1000} KB; {CALLS} calls per run, best of 7.\n")
    print("| path | ours ms/call | plain ms/call | ratio |")
    print("|---|---|---|---|")
    print(f"| configure() vs read + sha256 | {o / CALLS * 1e3:.2f} | {t / CALLS * 1e3:.2f} | {o / t:.2f} |")


if __name__ == "__main__":
    main()
