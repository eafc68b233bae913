#pragma once
// A server request stored for a later retry.
#include <map>
#include <string>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"

namespace sheep {

struct FailedServerRequest {
  eng::DateTime utcFailTime;  // server-corrected time of the failure
  eng::DateTime lastTryTime;
  // The form fields, without the identity token and user id fields.
  std::map<std::string, std::string> form_serialized;
  std::string server_type;
  std::string api_url;
  bool inTry = false;
  bool without_auth = false;
  bool wait_if_no_user_data = false;

  FailedServerRequest() = default;
  FailedServerRequest(eng::DateTime utcFailTime_, std::map<std::string, std::string> form, std::string serverType,
                      std::string apiUrl, bool withoutAuth, bool waitIfNoUserData, eng::DateTime lastTryTime_,
                      bool inTry_)
      : utcFailTime(utcFailTime_),
        lastTryTime(lastTryTime_),
        form_serialized(std::move(form)),
        server_type(std::move(serverType)),
        api_url(std::move(apiUrl)),
        inTry(inTry_),
        without_auth(withoutAuth),
        wait_if_no_user_data(waitIfNoUserData) {}
};
ENG_JSON_FIELDS(FailedServerRequest, utcFailTime, lastTryTime, form_serialized, server_type, api_url, inTry,
                without_auth, wait_if_no_user_data)

}  // namespace sheep
