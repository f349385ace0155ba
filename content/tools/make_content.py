#!/usr/bin/env python3
"""Writes the content JSON files of Kerbside from a few layout rules.

The JSON files are the game's data and may be edited by hand; this script is
how they were first laid out, and running it again overwrites them. It
places the city on a grid, picks kerb-side stop sites along the lanes, and
sizes each level's clock from the drive length of its route.

    python3 content/tools/make_content.py [content-dir]
"""
import heapq
import json
import math
import os
import random
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")

LANE_W = 4.0
LANES = 2
SIDEWALK = 4.0
HALF = LANE_W * LANES          # 8 m from centre line to kerb
KERB = LANE_W * (LANES - 0.5)  # 6 m: centre of the kerb-side lane
COLS = {"A": -150.0, "B": -50.0, "C": 50.0, "D": 150.0}
ROWS = {"1": -100.0, "2": 0.0, "3": 100.0}
WATER_EDGE = -126.0  # a quay promenade lies between the south sidewalk and the water


def r1(v):
    return round(v, 2)


def node_pos(nid):
    return (COLS[nid[0]], ROWS[nid[1]])


nodes = [c + r for r in ROWS for c in COLS]
edges = []
cols = list(COLS)
rows = list(ROWS)
for r in rows:
    for a, b in zip(cols, cols[1:]):
        edges.append((a + r, b + r))
for c in cols:
    for a, b in zip(rows, rows[1:]):
        edges.append((c + a, c + b))

# Directed lanes: (from, to) for both ways of every road.
lanes = []
for a, b in edges:
    lanes.append((a, b))
    lanes.append((b, a))


def lane_geom(lane):
    (ax, az), (bx, bz) = node_pos(lane[0]), node_pos(lane[1])
    length = math.hypot(bx - ax, bz - az)
    dx, dz = (bx - ax) / length, (bz - az) / length
    return (ax, az), (dx, dz), length


def yaw_of(dx, dz):
    return math.degrees(math.atan2(dx, dz))


def kerb_pose(lane, along):
    (ax, az), (dx, dz), _ = lane_geom(lane)
    rx, rz = dz, -dx
    return [r1(ax + dx * along + rx * KERB), 0.0, r1(az + dz * along + rz * KERB)], r1(yaw_of(dx, dz))


def to_world(pos, yaw, lx, lz):
    a = math.radians(yaw)
    fx, fz = math.sin(a), math.cos(a)
    rx, rz = fz, -fx
    return [r1(pos[0] + rx * lx + fx * lz), 0.0, r1(pos[2] + rz * lx + fz * lz)]


def route_length(src, dst, turn_penalty=0.0):
    """Drive length from (lane, along) to (lane, along), no turning round."""
    (la, sa), (lb, sb) = src, dst
    if la == lb and sb >= sa:
        return sb - sa
    length = {l: lane_geom(l)[2] for l in lanes}
    best = {}
    heap = []
    for nxt in lanes:
        if nxt[0] == la[1] and nxt != (la[1], la[0]):
            heapq.heappush(heap, (length[la] - sa, nxt))
    while heap:
        c, l = heapq.heappop(heap)
        if l in best:
            continue
        best[l] = c
        if l == lb:
            return c + sb
        for nxt in lanes:
            if nxt[0] == l[1] and nxt != (l[1], l[0]) and nxt not in best:
                heapq.heappush(heap, (c + length[l] + turn_penalty, nxt))
    raise RuntimeError("unreachable")


# --- city -------------------------------------------------------------------
rng = random.Random(20261224)
blocks = []
palette = [[0.78, 0.72, 0.62], [0.62, 0.66, 0.72], [0.82, 0.8, 0.76], [0.7, 0.58, 0.5],
           [0.55, 0.6, 0.58], [0.86, 0.84, 0.7]]
plaza_block = ("B", "C", "1", "2")
plazas = []
cols_sorted = list(COLS.items())
rows_sorted = list(ROWS.items())
for (ca, xa), (cb, xb) in zip(cols_sorted, cols_sorted[1:]):
    for (ra, za), (rb, zb) in zip(rows_sorted, rows_sorted[1:]):
        name = "Block" + ca + ra
        area = {"min": [xa + HALF + SIDEWALK, za + HALF + SIDEWALK],
                "max": [xb - HALF - SIDEWALK, zb - HALF - SIDEWALK]}
        if (ca, cb, ra, rb) == plaza_block:
            plazas.append({"name": "Market Square", "area": area})
            blocks.append({"name": name, "area": area, "buildings": []})
            continue
        x0, z0 = area["min"]
        x1, z1 = area["max"]
        inset, gap = 2.0, 4.0
        w = (x1 - x0 - 2 * inset - gap) / 2
        d = (z1 - z0 - 2 * inset - gap) / 2
        buildings = []
        for i in range(2):
            for j in range(2):
                bx = x0 + inset + i * (w + gap)
                bz = z0 + inset + j * (d + gap)
                buildings.append({
                    "area": {"min": [r1(bx), r1(bz)], "max": [r1(bx + w), r1(bz + d)]},
                    "height": r1(rng.uniform(8, 34)),
                    "color": rng.choice(palette)})
        blocks.append({"name": name, "area": area, "buildings": buildings})

# The quay between the harbour road's sidewalk and the water.
plazas.append({"name": "Harbour Promenade", "area": {"min": [-200.0, WATER_EDGE],
                                                   "max": [200.0, ROWS["1"] - HALF - SIDEWALK]}})
# The strip north of the top road is a park with a promenade.
plazas.append({"name": "North Park", "area": {"min": [-170.0, ROWS["3"] + HALF + SIDEWALK],
                                             "max": [170.0, ROWS["3"] + HALF + SIDEWALK + 24]}})

# The quay wall keeps buses out of the harbour, but for the slipway at its
# west end, down which a careless driver can still roll into the water.
SLIPWAY = (-185.0, -165.0)
walls = [{"from": [-200.0, WATER_EDGE + 0.3], "to": [SLIPWAY[0], WATER_EDGE + 0.3], "height": 1.1},
         {"from": [SLIPWAY[1], WATER_EDGE + 0.3], "to": [200.0, WATER_EDGE + 0.3], "height": 1.1}]

fuel_lanes = [(("A2", "A3"), 50.0), (("D2", "D1"), 50.0)]
fuel_stations = []
for k, (lane, along) in enumerate(fuel_lanes):
    pos, yaw = kerb_pose(lane, along)
    fuel_stations.append({"name": "FuelStation%d" % (k + 1), "pose": {"position": pos, "yaw": yaw},
                          "volume": [4.5, 4.0, 24.0]})

# Every junction has lights: crossing traffic takes turns.
traffic_lights = [{"name": "TrafficLights" + n, "node": n, "initial_set": 0} for n in nodes]


def sidewalk_point(lane, along, lx):
    pos, yaw = kerb_pose(lane, along)
    return to_world(pos, yaw, lx, 0.0), yaw


city_walkers = []
walker_lanes = [(("A1", "B1"), 30), (("B3", "A3"), 60), (("C2", "D2"), 70), (("D3", "D2"), 40),
                (("B1", "B2"), 60), (("C3", "B3"), 30), (("A3", "A2"), 80), (("C1", "D1"), 45),
                (("B2", "C2"), 25), (("D1", "C1"), 75)]
for k, (lane, along) in enumerate(walker_lanes):
    p, yaw = sidewalk_point(lane, along, 4.0)
    mode = ["idle", "free", "destination"][k % 3]
    w = {"name": "Walker%02d" % (k + 1), "tag": "Pedestrain" if k % 2 == 0 else "FemalePedestrain",
         "pose": {"position": p, "yaw": yaw}, "mode": mode}
    if mode != "idle":
        w["goal"], _ = sidewalk_point(lane, min(along + 15, 82), 4.0)
    city_walkers.append(w)

parking_markers = []
sq = plazas[0]["area"]
for k in range(5):
    x = sq["min"][0] + 10 + k * 5
    parking_markers.append({"pose": {"position": [r1(x), 0.02, r1(sq["min"][1] + 6)], "yaw": 0.0},
                            "size": [2.6, 5.5], "scroll_speed": 0.5})

city = {
    "name": "Kerbside Harbour",
    "ground": {"min": [-200.0, WATER_EDGE], "max": [200.0, 160.0]},
    "roads": {"lane_width": LANE_W, "lanes_per_direction": LANES, "sidewalk_width": SIDEWALK,
              "speed_limit": 13.0,
              "nodes": [{"id": n, "position": list(node_pos(n))} for n in nodes],
              "edges": [list(e) for e in edges]},
    "blocks": blocks,
    "plazas": plazas,
    "water": [{"name": "Harbour", "area": {"min": [-200.0, -170.0], "max": [200.0, WATER_EDGE]},
               "surface": -1.5, "floor": -8.0}],
    "walls": walls,
    "fuel_stations": fuel_stations,
    "traffic_lights": traffic_lights,
    "walkers": city_walkers,
    "parking_markers": parking_markers,
    "sky_dome": {"radius": 480.0, "speed": 0.01, "color": [0.55, 0.72, 0.92]},
    "traffic": {"cars": 8, "spawn_radius": 120.0, "despawn_radius": 170.0},
    "look": {"fog": True, "fog_color": [0.72, 0.8, 0.88], "fog_start": 80.0, "fog_end": 420.0},
}

# --- buses ------------------------------------------------------------------
bus_rows = [
    # name, title, price, seats, (w, h, l), mass, engine, brake, steer, top, wheelbase, stats, body, stripe, style
    ("KivBus1", "Town Hopper", 0, 10, (2.5, 3.0, 11.0), 9000, 28000, 65000, 35, 17, 5.6,
     (0.45, 0.7, 0.55), [0.95, 0.78, 0.12], [0.15, 0.15, 0.15], "city"),
    ("KivBus2", "Harbour Line", 2500, 11, (2.5, 3.1, 11.4), 9500, 29500, 68000, 34, 17.5, 5.8,
     (0.55, 0.65, 0.6), [0.18, 0.5, 0.85], [1.0, 1.0, 1.0], "city"),
    ("KivBus3", "Green Arrow", 5000, 12, (2.5, 3.1, 11.8), 10000, 31000, 71000, 33, 18, 6.0,
     (0.62, 0.62, 0.66), [0.3, 0.72, 0.35], [0.95, 0.95, 0.85], "city"),
    ("KivBus4", "Night Owl", 8000, 13, (2.55, 3.2, 12.2), 10500, 33000, 74000, 33, 18.5, 6.2,
     (0.7, 0.6, 0.7), [0.16, 0.17, 0.32], [0.95, 0.6, 0.1], "coach"),
    ("KivBus5", "Red Express", 12000, 14, (2.55, 4.2, 12.6), 11000, 35000, 77000, 32, 19, 6.4,
     (0.8, 0.58, 0.75), [0.82, 0.1, 0.1], [0.95, 0.92, 0.8], "coach"),
    ("KivBus6", "Silver Star", 16000, 16, (2.55, 3.4, 13.0), 11500, 37000, 80000, 32, 19.5, 6.6,
     (0.9, 0.62, 0.82), [0.8, 0.82, 0.86], [0.1, 0.3, 0.6], "coach"),
]
# Each bus's body kind and livery: roof, skirt and accent colours, the stripe pattern, doors.
bus_liveries = {
    "KivBus1": {"kind": "midi", "roof": [0.95, 0.95, 0.92], "skirt": [0.2, 0.2, 0.22],
                "accent": [0.95, 0.45, 0.1], "stripes": "band", "doors": 2},
    "KivBus2": {"kind": "city", "roof": [0.94, 0.95, 0.97], "skirt": [0.1, 0.25, 0.45],
                "accent": [0.95, 0.8, 0.2], "stripes": "double", "doors": 2},
    "KivBus3": {"kind": "electric", "roof": [0.92, 0.94, 0.9], "skirt": [0.12, 0.35, 0.18],
                "accent": [0.1, 0.55, 0.85], "stripes": "sweep", "doors": 2},
    "KivBus4": {"kind": "coach", "roof": [0.75, 0.77, 0.82], "skirt": [0.1, 0.1, 0.18],
                "accent": [0.95, 0.85, 0.3], "stripes": "sweep", "doors": 2},
    "KivBus5": {"kind": "double_decker", "roof": [0.82, 0.1, 0.1], "skirt": [0.25, 0.05, 0.05],
                "accent": [0.95, 0.92, 0.8], "stripes": "band", "doors": 2},
    "KivBus6": {"kind": "long", "roof": [0.6, 0.62, 0.66], "skirt": [0.25, 0.27, 0.3],
                "accent": [0.9, 0.2, 0.2], "stripes": "double", "doors": 3},
}
buses = []
for (name, title, price, seats, size, mass, engine, brake, steer, top, wb, stats, body, stripe,
     style) in bus_rows:
    livery = bus_liveries[name]
    buses.append({
        "name": name, "title": title, "price": price, "seats": seats, "size": list(size),
        "driving": {"mass": mass, "engine_force": engine, "brake_force": brake, "max_steer": steer,
                    "top_speed": top, "wheelbase": wb, "track": 2.1, "wheel_radius": 0.5,
                    "suspension_stiffness": 40.0, "friction_slip": 2.0},
        "stats": {"speed": stats[0], "handling": stats[1], "brakes": stats[2]},
        "look": {"kind": livery["kind"], "body": body, "stripe": stripe,
                 "windows": [0.12, 0.16, 0.2], "style": style, "roof": livery["roof"],
                 "skirt": livery["skirt"], "accent": livery["accent"],
                 "stripes": livery["stripes"]},
        "headlight": {"color": [1.0, 0.95, 0.8], "range": 35.0, "intensity": 1.6},
        "guide_arrow_height": r1(size[1] + 1.2),
        "doors": {"count": livery["doors"], "width": 1.2, "open_seconds": 0.8, "slide": 0.9},
    })

# --- stop templates -----------------------------------------------------------
stop_looks = {"StopA": [0.2, 0.45, 0.8], "StopB": [0.85, 0.35, 0.2], "NewStopD": [0.3, 0.65, 0.35],
              "NewStopE": [0.75, 0.6, 0.15], "NewStopF": [0.55, 0.35, 0.7]}
stops = []
for name, roof in stop_looks.items():
    bays = {}
    for k, b in enumerate(bus_rows):
        # Longer buses park further back so every front door meets the shelter.
        bays["BusPos%d" % (k + 1)] = {"position": [0.0, 0.0, r1(-(b[4][2] - 11.0) / 2)], "yaw": 0.0}
    stops.append({
        "name": name,
        "volume": {"center": [0.0, 2.0, 0.0], "size": [4.5, 4.0, 26.0]},
        "shelter": {"center": [4.8, 0.0, 0.0], "size": [1.4, 2.8, 6.0], "roof_color": roof},
        "platform": {"min": [-1.6, -12.0], "max": [6.0, 14.0]},
        "bays": bays,
        # Over the pavement behind the bay, looking along the bus's door side:
        # boarding and alighting happen in view, not behind the bus.
        "CameraPosition": {"position": [5.4, 5.0, -15.0], "yaw": -14.0, "pitch": 14.0},
    })

# --- levels -------------------------------------------------------------------
fuel_spots = [(kerb_pose(l, a)[0]) for l, a in fuel_lanes]


def site_ok(lane, along, used):
    pos, _ = kerb_pose(lane, along)
    for fp in fuel_spots:
        if math.hypot(pos[0] - fp[0], pos[2] - fp[2]) < 45:
            return False
    for (ul, ua) in used:
        up, _ = kerb_pose(ul, ua)
        if math.hypot(pos[0] - up[0], pos[2] - up[2]) < 50:
            return False
    return True


sites = [(l, a) for l in lanes for a in (35.0, 50.0, 65.0)]

level_plan = [
    # stops (templates), passengers, leg length window (m), slack, fare, traffic, timer
    (["StopA", "StopB"], 2, (90, 160), 2.4, 300, 2),
    (["StopA", "StopB"], 3, (120, 200), 2.3, 400, 3),
    (["StopA", "StopB"], 3, (150, 240), 2.2, 500, 4),
    (["StopA", "StopB"], 4, (180, 280), 2.1, 600, 5),
    (["StopA", "StopB"], 4, (200, 320), 2.05, 750, 6),
    (["StopA", "NewStopD", "StopB"], 5, (120, 220), 2.0, 900, 7),
    (["StopA", "NewStopD", "StopB"], 5, (140, 240), 1.95, 1050, 8),
    (["StopA", "NewStopD", "StopB"], 6, (150, 260), 1.9, 1200, 9),
    (["StopA", "NewStopD", "StopB"], 6, (170, 280), 1.85, 1400, 10),
    (["StopA", "NewStopD", "StopB"], 7, (180, 300), 1.8, 1600, 11),
    (["NewStopD", "NewStopF", "NewStopE", "StopB"], 6, (120, 220), 1.78, 1800, 12),
    (["NewStopD", "NewStopF", "NewStopE", "StopB"], 7, (140, 240), 1.74, 2000, 13),
    (["NewStopD", "NewStopF", "NewStopE", "StopB"], 8, (150, 260), 1.7, 2300, 14),
    (["StopA", "NewStopD", "NewStopF", "NewStopE", "StopB"], 8, (130, 230), 1.66, 2600, 15),
    (["StopA", "NewStopD", "NewStopF", "NewStopE", "StopB"], 9, (140, 250), 1.62, 3000, 16),
]
titles = ["First Day", "Morning Round", "Harbour Run", "School Run", "Market Day", "Two Shelters",
          "Rush Hour", "Lunch Break", "Evening Crowd", "Late Shift", "Cross Town",
          "Park Loop", "Night Service", "Grand Tour", "Festival Day"]

# How hard it rains on a level (0 dry, 1 a downpour); the tutorial stays dry.
rain = {6: 1.0, 13: 0.8}

# Scene-set stops for passengers the route set-up leaves alone (levels 10-14, i >= 6).
extra_stops = {
    11: [("NewStopF(Clone)", "NewStopE(Clone)")],
    12: [("NewStopF(Clone)", "NewStopE(Clone)"), ("NewStopD(Clone)", "StopB(Clone)")],
    13: [("StopA(Clone)", "NewStopE(Clone)"), ("StopA(Clone)", "StopB(Clone)")],
    14: [("StopA(Clone)", "NewStopE(Clone)"), ("StopA(Clone)", "StopB(Clone)"),
         ("NewStopF(Clone)", "NewStopE(Clone)")],
}


def table(level, i):
    if level <= 4:
        return ("StopA(Clone)", "StopB(Clone)")
    if level <= 9:
        first_d = 2 if level == 6 else 3
        return ("StopA(Clone)" if i < first_d else "NewStopD(Clone)", "StopB(Clone)")
    if i <= 1:
        return ("NewStopD(Clone)", "StopB(Clone)")
    if i == 2:
        return ("NewStopD(Clone)", "NewStopE(Clone)")
    if i <= 5:
        return ("NewStopF(Clone)", "StopB(Clone)")
    return extra_stops[level][i - 6]


def straight_predecessor(lane):
    """The lane that runs straight into `lane`, or any lane into it."""
    (ax, az), (dx, dz), _ = lane_geom(lane)
    best = None
    for l in lanes:
        if l[1] == lane[0] and l != (lane[1], lane[0]):
            _, (ex, ez), _ = lane_geom(l)
            if abs(ex - dx) < 1e-6 and abs(ez - dz) < 1e-6:
                return l
            best = best or l
    return best


# In the stop's frame: x from the kerb-side lane's centre toward the kerb
# (2 m) and across the sidewalk (to 6 m), z along the road.
WAIT = [(3.2, -5.0), (3.2, -3.5), (3.2, -2.0), (3.2, -0.5), (3.2, 1.0), (3.2, 2.5), (3.2, 4.0),
        (3.2, 5.5), (3.6, -6.5)]
SPOTS = [[2.9, 0.0, 7.0], [4.0, 0.0, 8.2], [2.9, 0.0, 9.6], [4.0, 0.0, 11.0], [3.4, 0.0, 12.4]]
os.makedirs(os.path.join(OUT, "levels"), exist_ok=True)
level_rng = random.Random(1501)
previous_end = None  # the last stop of the level before: where "Next" leaves the bus
for idx, (tmpl, npass, window, slack, fare, traffic) in enumerate(level_plan):
    for attempt in range(5000):
        chosen = []
        ok = True
        for k in range(len(tmpl)):
            candidates = [s for s in sites if site_ok(s[0], s[1], chosen + ([previous_end] if previous_end and k == 0 else []))]
            if k > 0:
                candidates = [s for s in candidates
                              if window[0] <= route_length(chosen[-1], s) <= window[1]]
            elif previous_end:
                candidates = [s for s in candidates
                              if window[0] * 0.6 <= route_length(previous_end, s) <= window[1]]
            if not candidates:
                ok = False
                break
            chosen.append(level_rng.choice(candidates))
        if ok:
            break
    else:
        raise RuntimeError("no route for level %d" % (idx + 1))
    # Each level starts where the one before ends, so that carrying on in
    # place is the same drive as starting afresh.
    if previous_end:
        start_lane, start_along = previous_end
    else:
        start_lane = straight_predecessor(chosen[0][0])
        start_along = 50.0
    previous_end = chosen[-1]
    start_pos, start_yaw = kerb_pose(start_lane, start_along)
    legs = [route_length((start_lane, start_along), chosen[0])]
    legs += [route_length(a, b) for a, b in zip(chosen, chosen[1:])]
    drive = sum(legs)
    # About 8 m/s on average with the turns, and 30 s for each stop visit.
    estimate = drive / 8.0 + 30.0 * len(tmpl)
    limit = int(math.ceil(estimate * slack / 5.0) * 5)
    minutes, seconds = divmod(limit, 60)

    level_stops = []
    pass_by_stop = {}
    for i in range(npass):
        pick, drop = table(idx, i)
        pass_by_stop.setdefault(pick, []).append(i)
    for k, (lane, along) in enumerate(chosen):
        pos, yaw = kerb_pose(lane, along)
        boards = len(pass_by_stop.get(tmpl[k] + "(Clone)", []))
        level_stops.append({"template": tmpl[k],
                            "placeholder": {"position": pos, "yaw": yaw, "spots": SPOTS},
                            "timer": 7.0 if boards else 5.0})
    passengers = []
    for i in range(npass):
        pick, drop = table(idx, i)
        k = [t + "(Clone)" for t in tmpl].index(pick)
        slot = pass_by_stop[pick].index(i)
        pl = level_stops[k]["placeholder"]
        wx, wz = WAIT[slot]
        passengers.append({"name": "Passenger%02d" % (i + 1), "female": i % 2 == 1,
                           "waiting": {"position": to_world(pl["position"], pl["yaw"], wx, wz),
                                       "yaw": r1((pl["yaw"] - 90.0 + 180.0) % 360.0 - 180.0)},
                           "pickStop": pick, "dropStop": drop})
    walkers = []
    if traffic >= 12:
        for k in range(traffic - 10):
            lane, along = rng.choice(sites)
            p, yaw = sidewalk_point(lane, along + 6, 4.5)
            walkers.append({"name": "LevelWalker%02d" % (k + 1),
                            "tag": "Pedestrain" if k % 2 == 0 else "FemalePedestrain",
                            "pose": {"position": p, "yaw": yaw}, "mode": "idle"})
    level = {
        "title": titles[idx],
        "objective": ("Drive to the %s, pick up the waiting passengers and bring them to the %s."
                      % ("first stop", "last stop" if len(tmpl) > 2 else "second stop")),
        "start": {"position": start_pos, "yaw": start_yaw},
        "time": {"minutes": minutes, "seconds": seconds},
        "fair": fare,
        "last_stop": tmpl[-1] + "(Clone)",
        "traffic_cars": traffic,
        "night": titles[idx].startswith("Night"),
        "rain": rain.get(idx + 1, 0.0),
        "stops": level_stops,
        "passengers": passengers,
        "walkers": walkers,
    }
    with open(os.path.join(OUT, "levels", "level%02d.json" % (idx + 1)), "w") as f:
        json.dump(level, f, indent=1)
        f.write("\n")
    print("level %2d: %d stops, drive %4.0f m, limit %d:%02d, fare %d" %
          (idx + 1, len(tmpl), drive, minutes, seconds, fare))

for name, data in [("city.json", city), ("buses.json", {"buses": buses}),
                   ("stops.json", {"stops": stops})]:
    with open(os.path.join(OUT, name), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
