// The docstrings of the temporary AWS credentials: what help() and an editor's hover show, and
// what the stubs carry.
#include "cred_token_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::cred_token {

void add_cred_token_docs(py::module_& m) {
  document(m.attr("CredToken"),
           {{"",
             "Temporary AWS credentials from a multi-factor sign-in: CredToken(access_key_id,\n"
             "secret_access_key, session_token, expiration)."},
            {"is_valid", "True while expiration is later than now (UTC)."},
            {"to_cloud_auth", "A new AWSCloudAuth of the three credentials (no profile)."}});
  document(m.attr("CredTokenService"),
           {{"",
             "Gets temporary credentials for a user's MFA device: the abstract base, "
             "CredTokenService(region,\n"
             "auth)."},
            {"get_cred_token",
             "Asks for credentials of duration_secs seconds for the MFA device serial with the code\n"
             "token_code it shows. Returns (OPResult, CredToken or None)."}});
  document(m.attr("AWSCredTokenService"),
           {{"", "Gets temporary credentials from AWS STS: AWSCredTokenService(region, auth)."},
            {"get_cred_token",
             "Asks STS for credentials of duration_secs seconds for the MFA device serial with the code\n"
             "token_code. Returns (OPResult, CredToken or None); a refusal is an error result."}});
  document(m.attr("CredTokenManager"),
           {{"",
             "Temporary credentials of the cloud a region belongs to.\n"
             "Example:\n"
             "    r, token = CredTokenManager().get_cred_token(region, auth, "
             "\"arn:aws:iam::123456789012:mfa/ann\", \"123456\")\n"
             "    r.success, type(token)  # (True, CredToken)"},
            {"get_cred_token",
             "The token service's (OPResult, CredToken or None) for region, auth, the MFA device serial "
             "and\n"
             "token_code."}});
}

}  // namespace mvl::cred_token
