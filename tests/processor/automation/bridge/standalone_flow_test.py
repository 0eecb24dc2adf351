#!/usr/bin/env python3
"""Drives the real processor, run as the standalone program runs it, over its real automation socket.

    standalone_flow_test.py DRIVER_PROGRAM GROUP

GROUP is one of the TestCase classes below.
"""
import hashlib
import json
import os
import queue
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from automation_bridge_test import SANITIZER_MARKS, Client, error_of

DRIVER_PROGRAM = None
TICKS_PER_QUARTER = 480


def write_song(path, bars):
    """A Standard MIDI file of so many 4/4 bars at 120 BPM, one note per bar."""
    def delta(value):
        out = [value & 0x7F]
        value >>= 7
        while value:
            out.insert(0, 0x80 | (value & 0x7F))
            value >>= 7
        return bytes(out)

    bar = 4 * TICKS_PER_QUARTER
    events = delta(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")
    events += delta(0) + b"\xff\x58\x04\x04\x02\x18\x08"
    for _ in range(bars):
        events += delta(0) + b"\x90\x3c\x40" + delta(bar) + b"\x80\x3c\x00"
    events += delta(0) + b"\xff\x2f\x00"
    with open(path, "wb") as song:
        song.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER))
        song.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def sha256_of(path):
    with open(path, "rb") as artifact:
        return hashlib.sha256(artifact.read()).hexdigest()


class Driver:
    """One run of the standalone driver with a song of so many bars, in a HOME of its own."""

    def __init__(self, test, bars):
        self.test = test
        self.home = tempfile.mkdtemp(prefix="quillbeat-standalone-")
        song = os.path.join(self.home, "song.mid")
        write_song(song, bars)
        environment = dict(os.environ, HOME=self.home, TMPDIR=self.home)
        environment.pop("XDG_CONFIG_HOME", None)
        self.process = subprocess.Popen([DRIVER_PROGRAM, song], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=environment, text=True)
        self.lines = queue.Queue()
        self.stderr = []
        self.pumps = [threading.Thread(target=self._pump, args=(self.process.stdout, self.lines.put), daemon=True),
                      threading.Thread(target=self._pump, args=(self.process.stderr, self.stderr.append), daemon=True)]
        for pump in self.pumps:
            pump.start()
        first = self.next_line(timeout=120)
        test.assertTrue(first.startswith("ready "), first)
        self.socket_path = first[len("ready "):]
        # A request without an instance id is refused with the id to use.
        self.instance_id = None
        self.instance_id = self.request("capabilities")["instanceId"]

    @staticmethod
    def _pump(stream, sink):
        for line in stream:
            sink(line.rstrip("\n"))

    def next_line(self, timeout=60):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            self.test.fail("the driver said nothing for %d s" % timeout)

    def command(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()

    def request(self, operation, requestId="request-1", **members):
        envelope = {"schemaVersion": 1, "operation": operation, "requestId": requestId}
        if self.instance_id is not None:
            envelope["instanceId"] = self.instance_id
        envelope.update(members)
        with Client(self.socket_path, 60) as client:
            return client.request(envelope)

    def document(self):
        answer = self.request("document.get", documentId=self.document_id())
        self.test.assertTrue(answer["ok"], answer)
        return answer["result"]

    def document_id(self):
        return self.request("capabilities")["result"]["documentId"]

    def start_render(self, request_id, deadline_s=300):
        """render.start at the current revision, again while the processor is busy with another render."""
        end = time.monotonic() + deadline_s
        while True:
            document = self.document()
            answer = self.request("render.start", requestId=request_id, documentId=document["documentId"],
                                  expectedRevision=document["documentRevision"])
            if answer["ok"] or answer["error"]["code"] not in ("busy", "revision_conflict"):
                return answer, document["documentRevision"]
            self.test.assertLess(time.monotonic(), end, "the processor stayed busy")
            time.sleep(0.05)

    def wait_for_job(self, job_id, deadline_s=300):
        end = time.monotonic() + deadline_s
        while True:
            answer = self.request("render.status", params={"jobId": job_id})
            self.test.assertTrue(answer["ok"], answer)
            if answer["result"]["status"] != "running":
                return answer
            self.test.assertLess(time.monotonic(), end, "the job kept running")
            time.sleep(0.05)

    def stop(self):
        """Ends the program as a user would: exit code 0, no sanitizer report, the socket file gone."""
        if self.process.poll() is None:
            self.command("quit")
            self.process.stdin.close()
        code = self.process.wait(timeout=120)
        for pump in self.pumps:
            pump.join(timeout=60)
        report = "\n".join(self.stderr)
        self.test.assertEqual(code, 0, report)
        for mark in SANITIZER_MARKS:
            self.test.assertNotIn(mark, report)
        self.test.assertFalse(os.path.lexists(self.socket_path))
        shutil.rmtree(self.home, ignore_errors=True)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class DriverTest(unittest.TestCase):
    def start_driver(self, bars):
        driver = Driver(self, bars)
        self.addCleanup(driver.kill)
        return driver


class RenderFlow(DriverTest):
    """settings.update, render.start, render.status and render.result on the real processor."""

    # One cue per bar: a song without tempo or meter changes.
    BARS = 250
    EVENTS = 250

    def test_the_whole_flow(self):
        driver = self.start_driver(self.BARS)
        self.assertIn("render.result", driver.request("capabilities")["result"]["operations"])

        document = driver.document()
        updated = driver.request("settings.update", documentId=document["documentId"],
                                 expectedRevision=document["documentRevision"], params={"patch": {"rateStep": 2}})
        self.assertTrue(updated["ok"], updated)
        self.assertEqual(updated["result"]["documentRevision"], document["documentRevision"] + 1)
        self.assertEqual(updated["result"]["effectiveSettings"]["rateStep"], 2)
        stale = driver.request("settings.update", documentId=document["documentId"],
                               expectedRevision=document["documentRevision"], params={"patch": {"rateStep": 3}})
        self.assertEqual(error_of(stale)[0], "revision_conflict")

        started, revision = driver.start_render("flow-1")
        self.assertTrue(started["ok"], started)
        self.assertEqual(list(started["result"]), ["jobId", "status", "reused", "documentRevision"])
        job_id = started["result"]["jobId"]
        self.assertRegex(job_id, r"^gui-job-[0-9a-f]{32}$")
        self.assertEqual((started["result"]["status"], started["result"]["reused"],
                          started["result"]["documentRevision"]), ("running", False, revision))

        again = driver.request("render.start", requestId="flow-1", documentId=document["documentId"],
                               expectedRevision=revision)
        self.assertTrue(again["ok"], again)
        self.assertEqual(again["result"]["jobId"], job_id)
        self.assertTrue(again["result"]["reused"])
        self.assertNotIn("documentRevision", again["result"])

        status = driver.wait_for_job(job_id)["result"]
        self.assertEqual(status["status"], "succeeded", status)
        self.assertEqual(list(status)[:7], ["jobId", "requestId", "status", "documentId", "documentRevision",
                                            "settingsDigest", "stale"])
        self.assertEqual((status["requestId"], status["documentRevision"], status["stale"]), ("flow-1", revision, False))
        self.assertEqual(status["report"]["eventCount"], self.EVENTS)
        self.assertEqual((status["report"]["events"], status["report"]["nextOffset"]), ([], 0))
        self.assertEqual(status["report"]["effectiveSettings"]["rateStep"], 2)

        artifact = status["artifact"]
        self.assertTrue(artifact["verified"])
        self.assertEqual(artifact["bytes"], os.path.getsize(artifact["path"]))
        digest = subprocess.run(["sha256sum", artifact["path"]], capture_output=True, text=True, check=True)
        self.assertEqual(artifact["sha256"], digest.stdout.split()[0])

        self.check_pages(driver, job_id)
        self.check_changed_artifact(driver, job_id, artifact)

        self.assertEqual(error_of(driver.request("render.cancel", params={"jobId": job_id})),
                         ("cancel_too_late", "$.params.jobId", "The validated artifact has already been published"))
        # A later change of the settings withdraws the output, and the finished job no longer hands it out.
        document = driver.document()
        driver.request("settings.update", documentId=document["documentId"],
                       expectedRevision=document["documentRevision"], params={"patch": {"rateStep": 4}})
        later = driver.request("render.status", params={"jobId": job_id})
        self.assertEqual(error_of(later), ("artifact_missing", artifact["path"], "Cannot open the file snapshot"))
        self.check_render_dropped_by_a_settings_change(driver)
        driver.stop()

    def check_render_dropped_by_a_settings_change(self, driver):
        started, revision = driver.start_render("flow-2")
        self.assertTrue(started["ok"], started)
        changed = driver.request("settings.update", documentId=driver.document_id(), expectedRevision=revision,
                                 params={"patch": {"rateStep": 1}})
        self.assertTrue(changed["ok"], changed)
        ended = driver.wait_for_job(started["result"]["jobId"])["result"]
        self.assertEqual((ended["status"], ended["stale"]), ("failed", True))
        self.assertEqual(ended["failure"], {"code": "stale_document", "path": "$.documentRevision",
                                            "message": "The frozen result was discarded after the document changed",
                                            "retryable": False, "observedDocumentRevision": 0})
        self.assertNotIn("report", ended)
        # The result of an ended job is its status, with the same failure.
        result = driver.request("render.result", params={"jobId": started["result"]["jobId"]})
        self.assertEqual(result["result"], ended)

    def check_pages(self, driver, job_id):
        def page(**params):
            answer = driver.request("render.result", params=dict(jobId=job_id, **params))
            self.assertTrue(answer["ok"], answer)
            return answer["result"]["report"]

        cases = [({"offset": 200, "limit": 100}, 50, None), ({"offset": 0, "limit": 100}, 100, 100),
                 ({}, 100, 100), ({"offset": 249, "limit": 1000}, 1, None), ({"offset": 250}, 0, None),
                 ({"offset": 100000}, 0, None)]
        every = page(offset=0, limit=1000)["events"]
        self.assertEqual(len(every), self.EVENTS)
        for params, count, next_offset in cases:
            with self.subTest(params):
                report = page(**params)
                offset = params.get("offset", 0)
                self.assertEqual(report["events"], every[offset:offset + count])
                self.assertEqual((report["eventCount"], report["offset"], report["nextOffset"]),
                                 (self.EVENTS, offset, next_offset))
        self.assertEqual(list(page())[-4:], ["events", "eventCount", "offset", "nextOffset"])
        for params, path in [({"limit": 0}, "$.params.limit"), ({"limit": 1001}, "$.params.limit"),
                             ({"offset": 100001}, "$.params.offset"), ({"offset": -1}, "$.params.offset"),
                             ({"offset": 1.0}, "$.params.offset")]:
            with self.subTest(params):
                answer = driver.request("render.result", params=dict(jobId=job_id, **params))
                self.assertEqual(error_of(answer), ("invalid_request", path, "Pagination is out of range"))

    def check_changed_artifact(self, driver, job_id, artifact):
        with open(artifact["path"], "rb") as wav:
            original = wav.read()
        changed = bytearray(original)
        changed[-1] ^= 0xFF
        with open(artifact["path"], "r+b") as wav:
            wav.write(changed)
        for operation in ("render.result", "render.status"):
            with self.subTest(operation):
                answer = driver.request(operation, params={"jobId": job_id})
                self.assertEqual(error_of(answer), ("artifact_changed", artifact["path"],
                                                    "Artifact no longer matches its recorded SHA-256 and size"))
                self.assertEqual(answer["instanceId"], driver.instance_id)
        # The same bytes again are the same artifact.
        with open(artifact["path"], "r+b") as wav:
            wav.write(original)
        self.assertTrue(driver.request("render.result", params={"jobId": job_id})["ok"])
        self.assertEqual(sha256_of(artifact["path"]), artifact["sha256"])


class JobLimits(DriverTest):
    """A bridge keeps at most 32 jobs, whatever became of them; a known request id is still answered."""

    def test_the_thirty_third_start_is_refused(self):
        driver = self.start_driver(2)
        jobs = []
        for n in range(32):
            started, _ = driver.start_render("limit-%d" % n)
            self.assertTrue(started["ok"], started)
            jobs.append(started["result"]["jobId"])
            if n % 2 == 1:
                # Cancelled or finished first: either way the job stays in the table.
                driver.request("render.cancel", params={"jobId": started["result"]["jobId"]})
            self.assertNotEqual(driver.wait_for_job(jobs[-1])["result"]["status"], "running")
        self.assertEqual(len(set(jobs)), 32)

        refused, _ = driver.start_render("limit-32")
        self.assertEqual(error_of(refused),
                         ("resource_limit", "$.requestId", "Standalone session job/report limit reached"))
        first = driver.request("render.status", params={"jobId": jobs[0]})["result"]
        cancelled = driver.request("render.status", params={"jobId": jobs[1]})["result"]
        self.assertIn(cancelled["status"], ("cancelled", "succeeded"))
        if cancelled["status"] == "cancelled":
            self.assertNotIn("failure", cancelled)
            again = driver.request("render.cancel", params={"jobId": jobs[1]})["result"]
            self.assertEqual((again["status"], again["cancelRequested"]), ("cancelled", False))

        # A request id already in the table is answered as before, full table or not.
        document_id = driver.document_id()
        reused = driver.request("render.start", requestId="limit-0", documentId=document_id,
                                expectedRevision=first["documentRevision"])
        self.assertEqual((reused["result"]["jobId"], reused["result"]["reused"]), (jobs[0], True))
        conflict = driver.request("render.start", requestId="limit-0", documentId=document_id,
                                  expectedRevision=first["documentRevision"] + 1)
        self.assertEqual(error_of(conflict),
                         ("request_conflict", "$.requestId", "Request ID already names another frozen revision"))
        driver.stop()


class MessageThreadDeadline(DriverTest):
    """The real 20 s wait for the message thread, then the next request is served."""

    def test_a_message_thread_blocked_past_twenty_seconds(self):
        driver = self.start_driver(2)
        driver.command("block 22000")
        self.assertEqual(driver.next_line(), "blocking")
        began = time.monotonic()
        answer = driver.request("capabilities")
        waited = time.monotonic() - began
        self.assertEqual(answer, {"ok": False, "error": {
            "code": "instance_unavailable", "path": "$.instanceId",
            "message": "Standalone closed or did not service the request", "retryable": False,
            "observedDocumentRevision": 0}})
        self.assertGreaterEqual(waited, 19.5)
        self.assertEqual(driver.next_line(timeout=30), "unblocked")
        self.assertTrue(driver.request("capabilities")["ok"])
        driver.stop()


def main():
    global DRIVER_PROGRAM
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    DRIVER_PROGRAM, group = sys.argv[1], sys.argv[2]
    suite = unittest.defaultTestLoader.loadTestsFromName(group, sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
