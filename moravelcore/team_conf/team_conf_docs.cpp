// The docstrings of the organisation's team configuration: what help() and an editor's hover show, and
// what the stubs carry.
#include "team_conf_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::team_conf {

// Each m.attr lookup needs its class to be on the module already, so this runs after the functions
// that build the classes; a missing one raises. In each table the entry with the empty name holds
// the text of the class itself and the others are keyed by member name, so a renamed method needs
// its key changed too. Within the texts \n ends a line of the docstring, while \\n leaves a
// backslash and an n, so that the Python example shows an escape and can be pasted as it stands.
void add_team_conf_docs(py::module_& m) {
  // TeamConfManager's fetch relies on the difference between None and an error described here. It
  // calls get_config_text once per address, logs a warning for a None or empty text and goes on
  // with the next, so one missing object does not stop the rest. For the index it calls
  // _read_team_config_index instead of get_my_team_config_text, because it also needs to know
  // whether a missing text came from a passing failure.
  document(m.attr("TeamConfCloudManager"),
           {{"",
             "Reads the organisation's team configuration from S3: TeamConfCloudManager(region, auth).\n"
             "Example:\n"
             "    cloud = TeamConfCloudManager(region, auth)\n"
             "    cloud.get_my_team_config_text()  # '[prod]\\napp_conf_1 = "
             "s3://org-bucket/app/one.conf\\n'"},
            {"get_my_team_config_text",
             "The text of the current user's organisation index, or None. Raises the identity lookup's\n"
             "error when the user cannot be told.\n"
             "Example:\n"
             "    cloud = TeamConfCloudManager(region, auth)\n"
             "    cloud.get_my_team_config_text()  # '[prod]\\napp_conf_1 = "
             "s3://org-bucket/app/one.conf\\n'"},
            {"get_config_text",
             "The text of the S3 object uri, or None; never raises.\n"
             "Example:\n"
             "    cloud = TeamConfCloudManager(region, auth)\n"
             "    cloud.get_config_text(\"s3://org-bucket/app/one.conf\")  # '[app]\\nx = 1\\n'\n"
             "    cloud.get_config_text(\"s3://org-bucket/missing.conf\")  # None"}});
  // The example goes through the two subclasses because the base only works out paths and has no
  // read or write of its own. The reader starts with team_config as None, so read_all must run
  // before the comparison; it loads cfg/team.conf and parses it into a TeamConf that carries the
  // text. The index names one app file but none was written, which is no error: the reader finds
  // no app_1.conf and keeps no entry for that kind.
  document(m.attr("TeamConfReaderWriter"),
           {{"",
             "The cache of team configurations in config_dir for an environment: the base of the reader "
             "and\n"
             "the writer.\n"
             "Example:\n"
             "    index = \"[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n\"\n"
             "    TeamConfWriter(MVLEnvironment.PROD, \"cfg\").write_team_config(index)\n"
             "    reader = TeamConfReader(MVLEnvironment.PROD, \"cfg\")\n"
             "    reader.read_all()\n"
             "    isinstance(reader, TeamConfReaderWriter), reader.team_config.team_conf_text == index  # "
             "(True, True)"}});
  // The two methods write separate things. write_team_config touches only team.conf, which sits
  // directly in config_dir and is shared by its environments, while write works in the folder of
  // one environment. After write the kind holds exactly the given list: with node_1 to node_3 on
  // disk, a list of two overwrites the first two and removes node_3.conf, and an empty list
  // removes all three. Files of other kinds stay, as do names whose number has a leading zero,
  // such as node_01.conf.
  document(m.attr("TeamConfWriter"),
           {{"",
             "Writes the team configuration cache.\n"
             "Example:\n"
             "    writer = TeamConfWriter(MVLEnvironment.PROD, \"cfg\")\n"
             "    writer.write_team_config(\"[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n\")\n"
             "    writer.write(ConfType.APP, [\"[app]\\nx = 1\\n\"])\n"
             "    sorted(os.listdir(\"cfg\")), os.listdir(os.path.join(\"cfg\", \"team_conf_files\", "
             "\"prod\"))  # (['team.conf', 'team_conf_files'], ['app_1.conf'])"},
            {"write_team_config",
             "Replaces the cached index (team.conf) with team_config_text. Returns None.\n"
             "Example:\n"
             "    from pathlib import Path\n"
             "    writer = TeamConfWriter(MVLEnvironment.PROD, \"cfg\")\n"
             "    writer.write_team_config(\"[prod]\\n\")\n"
             "    writer.write_team_config(\"[dev]\\n\")\n"
             "    Path(\"cfg\", \"team.conf\").read_text()  # '[dev]\\n'"},
            {"write",
             "Writes the texts of config_text_list as the numbered files of conf_type. Returns None.\n"
             "Example:\n"
             "    TeamConfWriter(MVLEnvironment.PROD, \"cfg\").write(ConfType.NODE, [\"node a\\n\", \"node "
             "b\\n\"])\n"
             "    sorted(os.listdir(os.path.join(\"cfg\", \"team_conf_files\", \"prod\")))  # "
             "['node_1.conf', 'node_2.conf']"}});
  // The examples follow the reader's state. get_config_text_list only looks in memory, so it gives
  // None before read_all even though app_1.conf is on disk. generate_hash loads the cache itself
  // when that has not been done; the integer 1700000000 becomes a float and enters the hash as
  // "1700000000.0", followed by the index and, as no text files were written, nothing more.
  // clean_up removes team.conf and the prod folder but not the folders above, which is why cfg
  // still exists at the end.
  document(m.attr("TeamConfReader"),
           {{"",
             "Reads the team configuration cache.\n"
             "Example:\n"
             "    TeamConfReader(MVLEnvironment.PROD, \"nowhere\").get_config_text_list(ConfType.APP)  # "
             "None"},
            {"read_team_config",
             "Reads and parses the cached index. Returns None.\n"
             "Example:\n"
             "    TeamConfWriter(MVLEnvironment.PROD, \"cfg\").write_team_config(\"[prod]\\napp_conf_1 = "
             "s3://team-bucket/app/one.conf\\n\")\n"
             "    reader = TeamConfReader(MVLEnvironment.PROD, \"cfg\")\n"
             "    reader.read_team_config()\n"
             "    reader.team_config.get_uri_list(ConfType.APP)  # ['s3://team-bucket/app/one.conf']"},
            {"read_all",
             "Reads the index, then every kind's cached texts. Returns None.\n"
             "Example:\n"
             "    writer = TeamConfWriter(MVLEnvironment.PROD, \"cfg\")\n"
             "    writer.write_team_config(\"[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n\")\n"
             "    writer.write(ConfType.APP, [\"[app]\\nx = 1\\n\"])\n"
             "    reader = TeamConfReader(MVLEnvironment.PROD, \"cfg\")\n"
             "    reader.read_all()\n"
             "    reader.get_config_text_list(ConfType.APP), reader.get_config_text_list(ConfType.NODE)  # "
             "(['[app]\\nx = 1\\n'], None)"},
            {"get_config_text_list",
             "The cached texts of conf_type, or None; reads nothing.\n"
             "Example:\n"
             "    TeamConfWriter(MVLEnvironment.PROD, \"cfg\").write(ConfType.APP, [\"[app]\\nx = "
             "1\\n\"])\n"
             "    reader = TeamConfReader(MVLEnvironment.PROD, \"cfg\")\n"
             "    reader.get_config_text_list(ConfType.APP)  # None"},
            {"generate_hash",
             "A hash of time_stamp, the index text and the cached texts.\n"
             "Example:\n"
             "    import hashlib\n"
             "    index = \"[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n\"\n"
             "    TeamConfWriter(MVLEnvironment.PROD, \"cfg\").write_team_config(index)\n"
             "    reader = TeamConfReader(MVLEnvironment.PROD, \"cfg\")\n"
             "    reader.generate_hash(1700000000) == hashlib.sha256((\"1700000000.0\" + "
             "index).encode()).hexdigest()  # True"},
            {"clean_up",
             "Clears the reader and deletes the environment's cache. Returns None.\n"
             "Example:\n"
             "    TeamConfWriter(MVLEnvironment.PROD, \"cfg\").write(ConfType.APP, [\"[app]\\nx = "
             "1\\n\"])\n"
             "    TeamConfReader(MVLEnvironment.PROD, \"cfg\").clean_up()\n"
             "    os.path.exists(os.path.join(\"cfg\", \"team_conf_files\", \"prod\")), "
             "os.path.exists(\"cfg\")  # (False, True)"}});
  // An empty list and None mean different things: the example's text has a [prod] section without
  // node entries, hence [], and no [dev] section at all, hence None. TeamConfManager ends up the
  // same way for both, writing an empty list that clears the kind's cached files. Parsing in the
  // constructor matters to it as well, since it builds a TeamConf from a downloaded text purely to
  // have a malformed one raise before team.conf is overwritten.
  document(m.attr("TeamConf"),
           {{"",
             "The organisation index: TeamConf(environment, team_conf_text), parsed at once "
             "(configparser).\n"
             "Raises the parser's error for a text it cannot read.\n"
             "Example:\n"
             "    text = \"[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n\"\n"
             "    TeamConf(MVLEnvironment.PROD, text).get_uri_list(ConfType.APP)  # "
             "['s3://team-bucket/app/one.conf']"},
            {"get_uri_list",
             "The S3 addresses of conf_type the index lists for the environment, or None when it has no\n"
             "section for it.\n"
             "Example:\n"
             "    text = \"[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\napp_conf_2 = "
             "s3://team-bucket/app/two.conf\\n\"\n"
             "    index = TeamConf(MVLEnvironment.PROD, text)\n"
             "    index.get_uri_list(ConfType.APP)  # ['s3://team-bucket/app/one.conf', "
             "'s3://team-bucket/app/two.conf']\n"
             "    index.get_uri_list(ConfType.NODE), TeamConf(MVLEnvironment.DEV, "
             "text).get_uri_list(ConfType.APP)  # ([], None)"}});
  // The examples need a cloud configuration and an index in S3, unlike those of the reader and
  // writer, which work on a local folder. has_team_config is False at first because the reader
  // does not exist until configure creates it. The last example gives None for ConfType.NODE, not
  // an empty list, because the reader keeps no entry for a kind without files. A caller that loops
  // over the result has to allow for that.
  document(m.attr("TeamConfManager"),
           {{"",
             "Keeps the organisation's team configuration cached and fresh: TeamConfManager(environment,\n"
             "base_conf, sky_conf_manager).\n"
             "Example:\n"
             "    manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())\n"
             "    manager.configure()\n"
             "    manager.get_config_text_list(ConfType.APP)  # ['[app]\\nx = 1\\n']"},
            {"configure",
             "Fetches the configuration again when the cache is not valid (older than the refresh "
             "interval).\n"
             "Returns None.\n"
             "Example:\n"
             "    manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())\n"
             "    manager.has_team_config  # False\n"
             "    manager.configure()\n"
             "    manager.has_team_config, manager.configured  # (True, True)"},
            {"has_team_config",
             "True when a team configuration is cached.\n"
             "Example:\n"
             "    manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())\n"
             "    manager.has_team_config  # False\n"
             "    manager.configure()\n"
             "    manager.has_team_config, manager.configured  # (True, True)"},
            {"get_config_text_list",
             "The cached configuration texts of conf_type, or None. Raises OSError \"You must configure\n"
             "TeamConfManager first.\" when configure has not run or found no team configuration.\n"
             "Example:\n"
             "    manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())\n"
             "    try:\n"
             "        manager.get_config_text_list(ConfType.APP)\n"
             "    except OSError as e:\n"
             "        print(e)\n"
             "    manager.configure()\n"
             "    manager.get_config_text_list(ConfType.APP), manager.get_config_text_list(ConfType.NODE)  "
             "# (['[app]\\nx = 1\\n'], None)"}});
}

}  // namespace mvl::team_conf
