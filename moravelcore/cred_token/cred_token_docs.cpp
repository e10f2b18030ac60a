// The docstrings of the temporary AWS credentials: what help() and an editor's hover show, and
// what the stubs carry.
#include "cred_token_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::cred_token {

// Attaches help texts to the four classes by reading them off the module, so it has to run after
// each of them has been added. In each list the first entry carries the text of the class and the
// later ones name a method. Adjacent literals are joined into one string, so a line of help ends
// only where \n is written; a literal that stops without it continues on the same line.
void add_cred_token_docs(py::module_& m) {
  // The is_valid text follows the strict comparison in the method: one second past gives False,
  // and so would an expiration equal to now. The None shown for aws_profile goes with
  // to_cloud_auth passing just the three credential values.
  document(m.attr("CredToken"),
           {{"",
             "Temporary AWS credentials from a multi-factor sign-in: CredToken(access_key_id,\n"
             "secret_access_key, session_token, expiration).\n"
             "Example:\n"
             "    from datetime import datetime, timezone\n"
             "    token = CredToken(\"ASIAEXAMPLE\", \"secret\", \"session\", datetime(2030, 1, 1, "
             "tzinfo=timezone.utc))\n"
             "    token.access_key_id, token.session_token  # ('ASIAEXAMPLE', 'session')"},
            {"is_valid",
             "True while expiration is later than now (UTC).\n"
             "Example:\n"
             "    from datetime import datetime, timedelta, timezone\n"
             "    now = datetime.now(timezone.utc)\n"
             "    CredToken(\"ASIAEXAMPLE\", \"secret\", \"session\", now + timedelta(hours=1)).is_valid() "
             " # True\n"
             "    CredToken(\"ASIAEXAMPLE\", \"secret\", \"session\", now - "
             "timedelta(seconds=1)).is_valid()  # False"},
            {"to_cloud_auth",
             "A new AWSCloudAuth of the three credentials (no profile).\n"
             "Example:\n"
             "    from datetime import datetime, timezone\n"
             "    auth = CredToken(\"ASIAEXAMPLE\", \"secret\", \"session\", datetime(2030, 1, 1, "
             "tzinfo=timezone.utc)).to_cloud_auth()\n"
             "    auth.aws_access_key_id, auth.aws_session_token, auth.aws_profile  # ('ASIAEXAMPLE', "
             "'session', None)"}});
  // get_cred_token is abstract here, so the examples construct AWSCredTokenService; the [0] picks
  // the OPResult out of the returned pair.
  document(m.attr("CredTokenService"),
           {{"",
             "Gets temporary credentials for a user's MFA device: the abstract base, "
             "CredTokenService(region,\n"
             "auth).\n"
             "Example:\n"
             "    sts = AWSCredTokenService(region, auth)\n"
             "    isinstance(sts, CredTokenService), "
             "sts.get_cred_token(\"arn:aws:iam::123456789012:mfa/ann\", \"123456\", 900)[0].success  # "
             "(True, True)"},
            {"get_cred_token",
             "Asks for credentials of duration_secs seconds for the MFA device serial with the code\n"
             "token_code it shows. Returns (OPResult, CredToken or None).\n"
             "Example:\n"
             "    r, token = AWSCredTokenService(region, "
             "auth).get_cred_token(\"arn:aws:iam::123456789012:mfa/ann\", \"123456\", 900)\n"
             "    r.success, token.is_valid()  # (True, True)"}});
  // The promise that a refusal is an error result rests on the catch in
  // AWSCredTokenService.get_cred_token, so text and handler have to change together. The third
  // argument, 3600 or 900, is the lifetime in seconds.
  document(m.attr("AWSCredTokenService"),
           {{"",
             "Gets temporary credentials from AWS STS: AWSCredTokenService(region, auth).\n"
             "Example:\n"
             "    sts = AWSCredTokenService(region, auth)\n"
             "    r, token = sts.get_cred_token(\"arn:aws:iam::123456789012:mfa/ann\", \"123456\", 3600)\n"
             "    token.to_cloud_auth().is_ready  # True"},
            {"get_cred_token",
             "Asks STS for credentials of duration_secs seconds for the MFA device serial with the code\n"
             "token_code. Returns (OPResult, CredToken or None); a refusal is an error result.\n"
             "Example:\n"
             "    r, token = AWSCredTokenService(region, "
             "auth).get_cred_token(\"arn:aws:iam::123456789012:mfa/ann\", \"123456\", 900)\n"
             "    r.success, token.is_valid()  # (True, True)"}});
  // These calls carry no duration, unlike the service's: the manager reads the lifetime from
  // BaseDef and adds it itself. The examples take region and auth as existing, with auth an
  // AWSCloudAuth, the one kind the manager accepts.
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
             "token_code.\n"
             "Example:\n"
             "    r, token = CredTokenManager().get_cred_token(region, auth, "
             "\"arn:aws:iam::123456789012:mfa/ann\", \"123456\")\n"
             "    r.success, token.session_token != \"\"  # (True, True)"}});
}

}  // namespace mvl::cred_token
