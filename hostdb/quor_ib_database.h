#pragma once
// The host database component: a direct connection, or a login at the host's
// web server, as the host's settings file says at every connect.
#include "hostdb/ib_database.h"
#include "hostdb/quor_ib_classes.h"

namespace hostdb {

class TQuorIBDatabase : public TIBDatabase {
public:
  TQuorIBDatabase() = default;
  ~TQuorIBDatabase() override;

  bool UseRegProps = true;
  bool AlwaysConnected = false;

  TQuorMultiTierProps& QuorMultiTierProps() { return props_; }
  const TQuorMultiTierProps& QuorMultiTierProps() const { return props_; }
  void SetQuorMultiTierProps(const TQuorMultiTierProps& props) { props_ = props; }

  // Loads the web-server keys of the settings file; nothing when UseRegProps is false.
  void LerConfiguracaoRegistro();

protected:
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() const override;

private:
  TQuorMultiTierProps props_;
  bool multiTierConnected_ = false;
};

// The mode test every component of the host database makes.
bool ModoWebServer(const TIBDatabase* database);

class TQuorIBTransaction : public TIBTransaction {
public:
  void StartTransaction() override;
  void Commit() override;
  bool Active() const override;
  void SetActive(bool value) override;
};

}  // namespace hostdb
