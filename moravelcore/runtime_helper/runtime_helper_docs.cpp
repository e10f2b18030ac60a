// The docstrings of the container engine helper: what help() and an editor's
// hover show, and what the stubs carry.
#include "runtime_helper_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::runtime_helper {

void add_runtime_helper_docs(py::module_& m) {
  document(m.attr("RuntimeHelper"),
           {{"",
             "The Worker Node container on this machine, through the container engine ([container] "
             "engine of\n"
             "base.conf, \"docker\" by default), each command within its time limit.\n"
             "Example:\n"
             "    node, r = RuntimeHelper().run_mvl_container_image(\"23.4.3\")\n"
             "    print(r.success, node.state if node else r.msg)"},
            {"list_mvl_container_image_versions",
             "The tags of the Worker Node images the engine holds, in its order, or None when it cannot "
             "say."},
            {"run_mvl_container_image",
             "Runs the Worker Node image of version (pulling it when needed). Returns (the new node, "
             "state\n"
             "STARTING, or None, OPResult)."},
            {"get_existing_node", "The container's node (RUNNING or STOPPED), or None when there is none."},
            {"moravel_container_exists", "True when the Worker Node container exists, running or not."},
            {"container_is_running", "True when the Worker Node container runs."},
            {"get_running_mvl_container_image_full_name",
             "The image of the first running container, or None."},
            {"get_not_running_mvl_container_image_full_name",
             "The image of the first container in any state, or None."},
            {"start_moravel_container",
             "Starts the container (restarts it when reboot) in the background. Returns None; raises "
             "when the\n"
             "engine cannot be run."},
            {"stop_moravel_container", "Stops the container in the background. Returns None."},
            {"delete_moravel_container", "Removes the container. Returns None."},
            {"get_all_images_tags",
             "The published Worker Node images' tags, a list per image, from the registry; empty when it "
             "cannot\n"
             "be reached. Never raises."},
            {"get_image_tags",
             "(the newest published version for app_version's major.minor, or \"latest\"; the version "
             "tagged\n"
             "latest when it is newer, or None). Never raises."},
            {"pull_image",
             "Runs pull_command to pull the image. Returns None; raises after logging a failure."}});
}

}  // namespace mvl::runtime_helper
