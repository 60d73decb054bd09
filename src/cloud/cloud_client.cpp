/*
 * Copies what the credentials file needs out of the cloud configuration; the secret folder's
 * result is passed on unchecked.
 */
#include "cloud/cloud_client.hpp"

namespace cloud {

CredentialsFile credentials_file_of(const CloudConfig& config, base::Result<std::filesystem::path> secret_folder) {
  CredentialsFile file;
  file.path = config.credentials_path;
  file.secret_folder = std::move(secret_folder);
  file.entropy = config.protection_entropy;
  file.random = config.random;
  return file;
}

}  // namespace cloud
