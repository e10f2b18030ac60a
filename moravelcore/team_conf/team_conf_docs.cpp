// The docstrings of the organisation's team configuration: what help() and an editor's hover show, and
// what the stubs carry.
#include "team_conf_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::team_conf {

void add_team_conf_docs(py::module_& m) {
  document(m.attr("TeamConfCloudManager"),
           {{"",
             "Reads the organisation's team configuration from S3: TeamConfCloudManager(region, auth)."},
            {"get_my_team_config_text",
             "The text of the current user's organisation index, or None. Raises the identity lookup's\n"
             "error when the user cannot be told."},
            {"get_config_text", "The text of the S3 object uri, or None; never raises."}});
  document(m.attr("TeamConfReaderWriter"),
           {{"",
             "The cache of team configurations in config_dir for an environment: the base of the reader "
             "and\n"
             "the writer."}});
  document(m.attr("TeamConfWriter"),
           {{"", "Writes the team configuration cache."},
            {"write_team_config",
             "Replaces the cached index (team.conf) with team_config_text. Returns None."},
            {"write",
             "Writes the texts of config_text_list as the numbered files of conf_type. Returns None."}});
  document(m.attr("TeamConfReader"),
           {{"", "Reads the team configuration cache."},
            {"read_team_config", "Reads and parses the cached index. Returns None."},
            {"read_all", "Reads the index, then every kind's cached texts. Returns None."},
            {"get_config_text_list", "The cached texts of conf_type, or None; reads nothing."},
            {"generate_hash", "A hash of time_stamp, the index text and the cached texts."},
            {"clean_up", "Clears the reader and deletes the environment's cache. Returns None."}});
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
             "section for it."}});
  document(m.attr("TeamConfManager"),
           {{"",
             "Keeps the organisation's team configuration cached and fresh: "
             "TeamConfManager(environment,\n"
             "base_conf, sky_conf_manager).\n"
             "Example:\n"
             "    manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())\n"
             "    manager.configure()\n"
             "    texts = manager.get_config_text_list(ConfType.APP)"},
            {"configure",
             "Fetches the configuration again when the cache is not valid (older than the refresh "
             "interval).\n"
             "Returns None."},
            {"has_team_config", "True when a team configuration is cached."},
            {"get_config_text_list",
             "The cached configuration texts of conf_type, or None. Raises OSError \"You must configure\n"
             "TeamConfManager first.\" when configure has not run or found no team configuration."}});
}

}  // namespace mvl::team_conf
