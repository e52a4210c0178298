// An empty unit: its target exists to own a precompiled header the others reuse.
