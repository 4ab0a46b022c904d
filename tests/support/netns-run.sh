#!/usr/bin/env bash
# netns-run.sh command...: runs the command inside a fresh network namespace that has only its own
# loopback (and, with HALVOREN_NETNS_VETH=1, a veth pair with private addresses between two ends both
# inside it), so no packet of the test can leave the machine. The namespace is always deleted.
# HALVOREN_NETNS_DEFAULT_ROUTE=1 (with the veth pair) adds a default route over the pair, so programs that
# judge the network by their routes find one; what it carries ends at the pair's other end, which
# forwards nothing.
set -euo pipefail
name="halvoren-test-$$-$RANDOM"
cleanup() { ip netns delete "$name" 2>/dev/null || true; }
trap cleanup EXIT INT TERM
ip netns add "$name"
ip -n "$name" link set lo up
if [ "${HALVOREN_NETNS_VETH:-0}" = 1 ]; then
  # Both ends stay in the namespace: peers and servers talk over it with non-loopback addresses.
  # Named veth* as in containers, whose interfaces libnice would skip on its own.
  ip -n "$name" link add veth-hvn-a type veth peer name veth-hvn-b
  ip -n "$name" addr add 10.213.0.1/24 dev veth-hvn-a
  ip -n "$name" addr add 10.213.0.2/24 dev veth-hvn-b
  ip -n "$name" link set veth-hvn-a up
  ip -n "$name" link set veth-hvn-b up
  if [ "${HALVOREN_NETNS_DEFAULT_ROUTE:-0}" = 1 ]; then
    ip -n "$name" route add default via 10.213.0.2 dev veth-hvn-a
  fi
fi
ip netns exec "$name" "$@"
