#pragma once
// How many connections the browser shell's listening socket may hold before
// they are accepted. Pages open many connections at once; past a small
// queue the system drops a connection's first packet and the peer waits a
// second before it tries again.
namespace shell {

// The system's largest backlog: what it reads in
// /proc/sys/net/core/somaxconn, or SOMAXCONN where that cannot be read.
int system_listen_backlog();

// Lets the listening socket `sock` queue the system's largest backlog;
// false, with errno set, when the system refuses.
bool raise_listen_backlog(int sock);

}  // namespace shell
