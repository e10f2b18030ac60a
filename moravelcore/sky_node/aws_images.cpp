// The launchable Worker Node machine images of a region.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

// Asks EC2 for the images that match the name pattern and the owner list, then turns each into an
// InstanceTemplate.
py::object list_instance_templates(py::handle self, py::handle region, py::handle auth,
                                   py::handle is_public) {
  assert_aws_auth(auth);
  py::object client = ec2(self, region, auth);
  py::list filters;
  filters.append(filter_of("name", py::str("MORAVEL_AI_*")));
  // A false is_public adds no filter, so it returns public and private images together, not
  // private ones only.
  if (truthy(is_public)) filters.append(filter_of("is-public", py::str("true")));
  // Only the trusted owners' images: anyone may name an image like ours.
  py::list owners(this_module()("AWS_TRUSTED_IMAGE_OWNERS"));
  // Stops before the request, because an empty owner list would not limit the search by owner.
  if (py::len(owners) == 0) mvl::value_error("No trusted image owners are set (AWS_TRUSTED_IMAGE_OWNERS)");
  py::object resp = client.attr("describe_images")(py::arg("Owners") = owners, py::arg("Filters") = filters);
  py::list result;
  if (!truthy(resp.attr("__contains__")("Images"))) return result;
  py::object parse = mvl::attr("dateutil.parser", "parse");
  py::object create_from = sky_def("InstanceTemplate").attr("create_from");
  for (py::handle image : resp[py::str("Images")]) {
    // The time zone is dropped without converting the clock: 10:00 UTC becomes a plain 10:00.
    py::object created =
        parse(image[py::str("CreationDate")]).attr("replace")(py::arg("tzinfo") = py::none());
    // Only the first product code is kept; a missing or empty list leaves None.
    py::object code = py::none();
    if (truthy(image.attr("__contains__")("ProductCodes")) && truthy(image[py::str("ProductCodes")]))
      code = image[py::str("ProductCodes")][py::int_(0)][py::str("ProductCodeId")];
    py::object t = create_from(py::arg("image_template_id") = image[py::str("ImageId")],
                               py::arg("image_template_name") = image[py::str("Name")],
                               py::arg("creation_date") = created, py::arg("region") = region,
                               py::arg("product_code_id") = code);
    // create_from may give None for an image, and that image is left out of the result.
    if (!t.is_none()) result.append(t);
  }
  return result;
}

}  // namespace

void add_aws_images(ClassBuilder& b) {
  b.method("list_instance_templates", {"self", "region", "auth", Param("is_public").def(py::bool_(true))},
           impl<&list_instance_templates>);
}

}  // namespace mvl::sky_node
