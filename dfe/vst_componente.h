#pragma once
// TVstComponente: the base of the non-visual components (document components,
// mail, fiscal integrator). Components that hold links to each other are told
// when one of them is destroyed (Notification with opRemove) and drop the link.
#include <functional>
#include <string>
#include <vector>

namespace dfe {

enum TOperation { opInsert, opRemove };

class TVstComponente {
public:
  TVstComponente() = default;
  virtual ~TVstComponente();
  TVstComponente(const TVstComponente&) = delete;
  TVstComponente& operator=(const TVstComponente&) = delete;

  void FreeNotification(TVstComponente* AComponent);
  void RemoveFreeNotification(TVstComponente* AComponent);

protected:
  virtual void Notification(TVstComponente* AComponent, TOperation Operation);

private:
  std::vector<TVstComponente*> FFreeNotifies;
};

// Receives every log line of a component; Tratado marks the line handled.
using TVstGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

}  // namespace dfe
