/*
 * Answers three signed-in routes: the objectives list, the collect of one finished objective and
 * the reward for having collected all daily ones. Each handler passes a step to Run, which
 * executes it inside one State change and turns the returned Outcome into a reply. The steps begin
 * with SettledObjectivesIn, so they work on the renewed list; the two collects then check, mark
 * the record and pay through Pay. Mark and payment share that change, so a refusal leaves neither
 * behind.
 */
#include "server/daily_objective_routes.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/common.h"
#include "protocol/daily_objectives.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/daily_objectives.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::daily_objectives;

struct Outcome {
  std::optional<Refusal> refusal;
  json answer;
};

// Pays a reward list into the caller's app account; the ledger notes what changed.
json Pay(Records& doc, const RoadCaller& caller, const Request& request, const json& rewards) {
  json& account = AppAccountRecordIn(doc, caller.user_id, request.Field(protocol::kFieldAppId));
  if (!account.is_object()) account = json::object();
  json updated = json::array();
  // A count that does not parse as a decimal is credited as eng::Decimal() and does not stop the
  // rest of the list.
  for (const json& reward : rewards)
    CreditCurrency(account, reward.value("name", ""),
                   eng::Decimal::ParseAnyStyle(reward.value("count", "")).value_or(eng::Decimal()), updated);
  return updated;
}

// Points into the record's own array so that the caller can mark the objective in place; the
// pointer holds only while that array is left alone.
json* FindObjective(json& record, int64_t id) {
  for (json& o : record["objectives"])
    if (o.value("objective_id", int64_t{0}) == id) return &o;
  return nullptr;
}

Outcome CollectOne(Records& doc, const Request& request, const RoadCaller& caller, int64_t id, int64_t nowMs) {
  json& record = SettledObjectivesIn(doc, caller.user_id, nowMs);
  json* o = FindObjective(record, id);
  // Renewal gives out new ids, so the id of a replaced objective ends here even if that objective
  // was finished.
  if (!o) return {Refusal{404, wire::kCodeUnknownObjective, "no such objective in the current list"}, {}};
  // A collected objective keeps its full score, so without this test it would pass the next one
  // and be paid again.
  if (o->value("collected", false))
    return {Refusal{409, wire::kCodeAlreadyCollected, "the objective's reward was already taken"}, {}};
  if (o->value("current_score", int64_t{0}) < o->value("target_score", int64_t{0}))
    return {Refusal{400, wire::kCodeNotFinished, "the objective is not finished"}, {}};
  (*o)["collected"] = true;
  // Comes on top of a renewal in the same call: with the counter at 7 and the daily set just
  // replaced, collecting a weekly objective answers 9.
  record["counter"] = record.value("counter", int64_t{0}) + 1;
  json updated = Pay(doc, caller, request, RewardsOf(o->value("time_category", -1)));
  return {std::nullopt,
          {{"updated_currency_info", std::move(updated)}, {wire::kStateSaveCounterKey, record["counter"]}}};
}

Outcome CollectAllDone(Records& doc, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  json& record = SettledObjectivesIn(doc, caller.user_id, nowMs);
  int daily = 0, collected = 0;
  for (const json& o : record["objectives"])
    if (o.value("time_category", -1) == wire::kDaily) {
      ++daily;
      collected += o.value("collected", false) ? 1 : 0;
    }
  // Weekly objectives do not count. The test for zero is needed because 0 < 0 is false and a
  // record without daily objectives would otherwise pass.
  if (daily == 0 || collected < daily)
    return {Refusal{400, wire::kCodeNotAllDone, "not every daily objective is collected"}, {}};
  // This is the plain date of nowMs, without the noon rounding of the renewals. The same text is
  // stored and compared, so both uses need the same format.
  const std::string today = eng::DateTime::FromUnixMs(nowMs).Date().ToIso8601();
  if (record.value("all_done_rewarded", "") == today)
    return {Refusal{409, wire::kCodeAllDoneAlreadyRewarded, "the all-done reward was taken today"}, {}};
  record["all_done_rewarded"] = today;
  json updated = Pay(doc, caller, request, AllDoneRewards());
  return {std::nullopt, {{"updated_currency_info", std::move(updated)}, {wire::kAllDoneRewardedKey, today}}};
}

// A refusal writes nothing.
Reply Run(State& state, const std::function<Outcome(Records&)>& step) {
  Outcome done;
  const bool kept = state.Change([&](Records& doc) {
    done = step(doc);
    return !done.refusal;
  });
  // Looked at before kept, because a refused step also makes the lambda return false and the
  // client should get the step's own reason.
  if (done.refusal) return ErrorAnswer(*done.refusal);
  if (!kept) return NotKeptAnswer();
  return JsonReply(done.answer);
}

// Runs as a change although it only lists, because settling may create or renew the record.
Reply List(State& state, const RoadCaller& caller, int64_t nowMs) {
  return Run(state, [&](Records& doc) {
    return Outcome{std::nullopt, ObjectivesListAnswer(SettledObjectivesIn(doc, caller.user_id, nowMs))};
  });
}

Reply Collect(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  std::optional<int64_t> id = WholeNumber<int64_t>(request.Field(wire::kFieldObjectiveId));
  if (!id) return ErrorAnswer(400, wire::kCodeUnknownObjective, "the objective id is not a whole number");
  return Run(state, [&](Records& doc) { return CollectOne(doc, request, caller, *id, nowMs); });
}

}  // namespace

void RegisterDailyObjectiveRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                  DailyObjectiveRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  // The routes capture a copy of the clock, since options ends with this call; the state is
  // captured by reference and belongs to the server.
  auto now = options.nowMs;
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kListPath,
                      [&state, now](const Request&, const RoadCaller& c) { return List(state, c, now()); });
  AddSignedInAppRoute(server, gate, wire::kCollectPath, [&state, now](const Request& r, const RoadCaller& c) {
    return Collect(state, r, c, now());
  });
  AddSignedInAppRoute(server, gate, wire::kCollectAllDonePath, [&state, now](const Request& r, const RoadCaller& c) {
    return Run(state, [&](Records& doc) { return CollectAllDone(doc, r, c, now()); });
  });
}

}  // namespace sheep::server
