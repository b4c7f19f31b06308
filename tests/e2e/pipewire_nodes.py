#!/usr/bin/env python3
"""The PipeWire nodes as pw-dump prints them on standard input.

pw-dump may print more than one JSON document (a second one follows when the
graph changed while it dumped), so every document is read, and a later one's
node takes the place of an earlier one's.

  pipewire_nodes.py latency NAME   the ms the node of that name asks for
  pipewire_nodes.py latencies      "NAME:node_ms=N " for every node that asks
  pipewire_nodes.py property NAME KEY   one property of the node of that name
"""
import json
import sys


def documents(text):
    decoder = json.JSONDecoder()
    at = 0
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at == len(text):
            return
        document, at = decoder.raw_decode(text, at)
        yield document


def nodes(text):
    """Each node's properties by its object id, the latest seen."""
    found = {}
    for document in documents(text):
        for item in document if isinstance(document, list) else [document]:
            info = item.get("info") or {}
            props = info.get("props") or {}
            if item.get("type") == "PipeWire:Interface:Node" and props:
                found[item.get("id")] = props
    return found.values()


def latency_ms(props):
    frames, rate = props["node.latency"].split("/")
    return 1000 * int(frames) / int(rate)


def main():
    every = nodes(sys.stdin.read())
    command = sys.argv[1]
    if command == "latency":
        for props in every:
            if props.get("node.name") == sys.argv[2] and "node.latency" in props:
                print(round(latency_ms(props)))
                return
    elif command == "latencies":
        seen = set()
        for props in every:
            name = props.get("node.name", "").replace(" ", "_")
            if "node.latency" in props and name not in seen:
                seen.add(name)
                print(f"{name}:node_ms={latency_ms(props):.0f}", end=" ")
    elif command == "property":
        for props in every:
            if props.get("node.name") == sys.argv[2] and sys.argv[3] in props:
                print(props[sys.argv[3]])
                return


if __name__ == "__main__":
    main()
