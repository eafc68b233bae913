/*
 * Takes gems for a further continue of a game session the caller still has open. The handler reads
 * the form, then PayContinue does its checks and writes in one state update: it finds the session,
 * works out the price, debits the app account and only then notes the number on the session. That
 * list of paid numbers does two jobs: its length sets the next price, and its content tells a
 * repeat from a new payment.
 */
#include "server/game_continue_routes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/base/decimal.h"
#include "protocol/common.h"
#include "protocol/game_sessions.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/game_session_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::game_sessions;

// The continue numbers a session has paid, kept on its record.
constexpr const char* kPaidKey = "continues_paid";
// Relies on this type being the last one; a type added after it would take over the refusal in
// PayContinue.
constexpr int kWatchGameType = wire::kGameTypeCount - 1;

const Refusal kBadForm{400, wire::kCodeInvalidGameForm, "the continue form is not valid"};
const Refusal kNoSession{403, wire::kCodeGameSessionInvalid, "the game session is not valid"};
const Refusal kNoneLeft{409, wire::kCodeNoContinueLeft, "the game allows no further continue"};
const Refusal kShort{402, protocol::kCodeNotEnoughCurrency, "not enough currency"};

// The number only names the continue, from 1 to the most a session allows; it does not set the
// price.
std::optional<int> ContinueNumber(const std::string& text) {
  const std::optional<int> value = WholeNumber(text);
  if (!value || *value < 1 || *value > wire::kMaxContinuesPerSession) return std::nullopt;
  return value;
}

json PaidNumbers(const json& session) {
  auto it = session.find(kPaidKey);
  return it != session.end() && it->is_array() ? *it : json::array();
}

// Pays continue `number` of the session once: priced by how many it paid before.
std::optional<Refusal> PayContinue(Records& doc, const RoadCaller& caller, const std::string& appId,
                                   const std::string& sessionKey, int number, int64_t nowMs, json& updated) {
  json* session = FindOpenGameSession(doc, caller.user_id, sessionKey, nowMs);
  if (!session) return kNoSession;
  if (GameSessionType(*session) == kWatchGameType) return kNoneLeft;
  json paid = PaidNumbers(*session);
  // A number paid before ends here as a success with nothing debited and `updated` left empty, so
  // a retry does not charge twice.
  if (std::find(paid.begin(), paid.end(), json(number)) != paid.end()) return std::nullopt;
  if (paid.size() >= static_cast<size_t>(wire::kMaxContinuesPerSession)) return kNoneLeft;
  json& account = AppAccountRecordIn(doc, caller.user_id, appId);
  if (!account.is_object()) account = json::object();
  // The count of earlier payments is the index: with none paid, continue 3 costs the first price,
  // and continue 1 arriving after it costs the second. The size check above bounds this index.
  const eng::Decimal price(static_cast<int64_t>(wire::kContinueGemPrices[paid.size()]));
  // The debit comes before the number is noted, so a short account leaves the number unpaid and it
  // can be sent again.
  if (!DebitCurrencies(account, {{"gem", price}}, updated)) return kShort;
  paid.push_back(number);
  (*session)[kPaidKey] = std::move(paid);
  return std::nullopt;
}

Reply ContinueGame(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  const std::optional<int> number = ContinueNumber(request.Field(wire::kFieldTimesContinueUsed));
  const std::string sessionKey = request.Field(wire::kFieldGameTempRandomKey);
  if (!number) return ErrorAnswer(kBadForm);
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  json updated;
  bool kept = state.Update([&](Records& doc) {
    updated = json::array();
    refusal = PayContinue(doc, caller, appId, sessionKey, *number, nowMs, updated);
  });
  if (!kept) return NotKeptAnswer();
  if (refusal) return ErrorAnswer(*refusal);
  return JsonReply({{"updated_currency_info", std::move(updated)}});
}

}  // namespace

void RegisterGameContinueRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, GameContinueRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  // Shared, so that copies of the handler use one clock function.
  auto nowMs = std::make_shared<const std::function<int64_t()>>(std::move(options.nowMs));
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kContinueGameWithGemPath, [&state, nowMs](const Request& r, const RoadCaller& c) {
    return ContinueGame(state, r, c, (*nowMs)());
  });
}

}  // namespace sheep::server
