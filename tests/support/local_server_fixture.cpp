#include "support/local_server_fixture.h"

LocalServerFixture::LocalServerFixture(std::shared_ptr<sheep::server::State> state)
    : server_(std::move(state)) {
  server_.SetLogSink([log = log_](std::string_view line) {
    std::lock_guard lock(log->mutex);
    log->lines.emplace_back(line);
  });
  server_.Start(0);
}

LocalServerFixture::~LocalServerFixture() { server_.Stop(); }

std::vector<std::string> LocalServerFixture::LogLines() const {
  std::lock_guard lock(log_->mutex);
  return log_->lines;
}
